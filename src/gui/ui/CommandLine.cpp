/*
 * Turns the argument list into a ShellOptions value, or into an error text when the line can't be
 * used. Parsing comes first, then help and version, which return before the file and screenshot
 * checks, and only then are the remaining options copied. Nothing here prints or exits: the action
 * in the result tells the caller what to do. StartPorts separately puts the named ports ahead of
 * the emulated one.
 */
#include "ui/CommandLine.h"

#include <QCommandLineParser>

namespace {

// The toolkit knows the program's name only once it runs; --help works before that.
QString UsageText(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    // Only the first line of the help text, which carries the program name, is replaced;
    // everything from its line break on is kept.
    return QStringLiteral("Usage: sonalis [options] [FILE.eqs]") + text.mid(text.indexOf(QLatin1Char('\n')));
}

} // namespace

std::optional<ShellOptions> ParseCommandLine(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sonalis Aurivox tuning tool"));
    // Reads -port as --port instead of as the bundled letters p, o, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial device of the amplifier."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Run the emulated amplifier."));
    const QCommandLineOption service(QStringLiteral("service"),
                                     QStringLiteral("Show the set, set name and filter design controls."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save every tab as a PNG file into DIR and exit."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({port, simulate, service, screenshot});
    parser.addPositionalArgument(QStringLiteral("FILE.eqs"), QStringLiteral("Settings file to open."),
                                 QStringLiteral("[FILE.eqs]"));

    const auto fail = [&](const QString& reason) -> std::optional<ShellOptions> {
        // A caller that doesn't need the reason may pass null.
        if (error)
            *error = reason + QStringLiteral("\n") + UsageText(parser);
        return std::nullopt;
    };
    // parse() only reports a problem, where process() would print it and end the program itself.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    ShellOptions options;
    options.usage = UsageText(parser);
    // Either one answers alone; what else the line holds does not matter then.
    const bool wantsHelp = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (wantsHelp || parser.isSet(version)) {
        options.action = wantsHelp ? ShellAction::ShowHelp : ShellAction::ShowVersion;
        return options;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return fail(QStringLiteral("Only one settings file can be opened."));
    // isSet is needed because an absent option also has an empty value; `--screenshot=` is a line
    // that ends up here.
    if (parser.isSet(screenshot) && parser.value(screenshot).isEmpty())
        return fail(QStringLiteral("--screenshot needs a directory."));

    if (!positional.isEmpty())
        options.settingsFile = positional.front();
    // A repeated --port adds one entry each time, in the order given, and empty paths are dropped.
    for (const QString& path : parser.values(port))
        if (!path.isEmpty())
            options.ports << path;
    options.simulate = parser.isSet(simulate);
    options.service = parser.isSet(service);
    options.screenshotDir = parser.value(screenshot);
    return options;
}

QStringList StartPorts(const QStringList& named, const QString& emulated) {
    QStringList ports = named;
    if (!emulated.isEmpty())
        ports << emulated;
    return ports;
}
