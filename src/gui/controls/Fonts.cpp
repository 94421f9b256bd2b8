#include "controls/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QtGlobal>

#include <array>

// Resources of a static library must be registered explicitly; outside any namespace.
static void RegisterFontResources() {
    Q_INIT_RESOURCE(fonts);
}

namespace {

constexpr std::array kFaceFiles{":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf",
                                ":/fonts/LiberationMono-Regular.ttf"};

// Faces of the templates' and charts' origin, and the generic names, that the metric-compatible
// bundled families stand in for.
constexpr std::array kSansFaces{"Arial",        "Helvetica",      "MS Sans Serif",  "Microsoft Sans Serif",
                                "MS Shell Dlg", "MS Shell Dlg 2", "Liberation Sans"};
constexpr std::array kMonoFaces{"Courier New", "Courier", "Liberation Mono"};

template <std::size_t N> bool Names(const std::array<const char*, N>& faces, const QString& face) {
    for (const char* name : faces)
        if (face.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool InstallBundledFonts() {
    static bool done = false;
    static bool allLoaded = false;
    if (done)
        return allLoaded;
    if (QGuiApplication::instance() == nullptr)
        return false;
    done = true;
    RegisterFontResources();
    allLoaded = true;
    for (const char* file : kFaceFiles) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            qWarning("sonalis: the built-in font %s could not be registered", file);
            allLoaded = false;
        }
    }
    // Fonts made elsewhere by face name (font choosers, style sheets) find the same families.
    for (const char* face : kSansFaces)
        QFont::insertSubstitution(QString::fromLatin1(face), QString::fromLatin1(kBundledSansFamily));
    for (const char* face : kMonoFaces)
        QFont::insertSubstitution(QString::fromLatin1(face), QString::fromLatin1(kBundledMonoFamily));
    return allLoaded;
}

QString BundledFamily(const QString& face) {
    if (Names(kSansFaces, face))
        return QString::fromLatin1(kBundledSansFamily);
    if (Names(kMonoFaces, face))
        return QString::fromLatin1(kBundledMonoFamily);
    return face;
}

QFont BundledFont(const QString& face) {
    QFont font(BundledFamily(face));
    // Light vertical hinting, what desktop configurations usually ask for.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QFont FixedWidthFont(int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    if (!QFontInfo(font).fixedPitch()) {
        font.setFamilies({QString::fromLatin1(kBundledMonoFamily)});
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}
