#include "MainWindow.h"

#include "LogFile.h"
#include "ui_MainWindow.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(new Ui::MainWindow)
{
    m_ui->setupUi(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::statusMsg(const QString& message)
{
    m_ui->status->setText(message);
    logStatusLine(message);
}

QString MainWindow::statusText() const
{
    return m_ui->status->text();
}
