#pragma once
// sonalis [FILE.eqs] [--port PATH] [--simulate] [--service] [--screenshot DIR]
// sonalis --help | --version
#include <QString>
#include <QStringList>

#include <optional>

// What the program does with its command line: start, or answer and exit.
enum class ShellAction { Run, ShowHelp, ShowVersion };

struct ShellOptions {
    ShellAction action = ShellAction::Run;
    QString usage;         // the options and arguments, as --help prints them
    QString settingsFile;  // opened like File > Open after start-up
    QStringList ports;     // serial devices offered besides the detected ones
    bool simulate = false; // run the emulated amplifier inside the program
    bool service = false;  // show the hidden set, set name and design controls
    QString screenshotDir; // render every tab (and the plot) to PNG files there, then exit
};

// Parses the program's arguments (argv[0] first). On a bad command line
// returns nothing and puts the reason (with the usage) into `error`.
std::optional<ShellOptions> ParseCommandLine(const QStringList& arguments, QString* error);

// The ports offered besides the detected ones, the one selected at start first: a port the
// user named wins over the emulated amplifier's (`emulated`, empty when none runs), which is
// still offered after the named ones.
QStringList StartPorts(const QStringList& named, const QString& emulated);
