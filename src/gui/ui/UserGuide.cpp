#include "ui/UserGuide.h"

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

// Resources of a static library are dropped by the linker unless asked for by name;
// Q_INIT_RESOURCE has to be used outside any namespace.
static void InitHelpResource() {
    Q_INIT_RESOURCE(help);
}

QString UserGuideText() {
    InitHelpResource();
    QFile file(QStringLiteral(":/help/user-guide.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void ShowUserGuide(QWidget* parent) {
    static QPointer<QDialog> shown;
    if (shown == nullptr) {
        shown = new QDialog(parent != nullptr ? parent->window() : nullptr);
        shown->setObjectName(QStringLiteral("userGuide"));
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowTitle(QStringLiteral("Sonalis User Guide"));
        auto* text = new QTextBrowser(shown);
        text->setOpenExternalLinks(true);
        text->setHtml(UserGuideText());
        auto* layout = new QVBoxLayout(shown);
        layout->addWidget(text);
        shown->resize(640, 720);
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
}
