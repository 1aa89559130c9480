#pragma once

#include <QDialog>

/// About Vemko: the name, the version, the licence and the website.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
