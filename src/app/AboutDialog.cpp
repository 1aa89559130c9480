/*
 * Stacks the icon, the texts and a Close button in one column. Version, licence and website
 * address are macros set by the build, so a build that lacks one of them fails to compile here.
 */
#include "AboutDialog.h"

#include "WindowConventions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About Vemko"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignHCenter);
    auto* name = new QLabel(tr("<h2>Vemko %1</h2>").arg(QStringLiteral(VEMKO_VERSION)), this);
    name->setAlignment(Qt::AlignHCenter);
    auto* text = new QLabel(tr("Personalised e-mail to each member of a group, over your own SMTP server."), this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    auto* licence = new QLabel(tr("© Corvane Software. Licence: %1.").arg(QStringLiteral(VEMKO_LICENSE)), this);
    licence->setAlignment(Qt::AlignHCenter);
    auto* website = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QStringLiteral(VEMKO_WEBSITE_URL)), this);
    website->setAlignment(Qt::AlignHCenter);
    // Without this a click on the link only emits a signal, and no browser opens.
    website->setOpenExternalLinks(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a button box, so its click arrives as rejected and not as
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{icon, name, text, licence, website, buttons})
        layout->addWidget(widget);
    installCloseShortcuts(this);
}
