#pragma once
// The font families the program draws with, built in as resources: Liberation
// Sans (regular and bold, metric-compatible with Arial, which the charts and
// templates ask for) and Liberation Mono. With them registered, layouts,
// measured label room and screenshots are the same whatever fonts a machine
// has installed, or none at all.
#include <QFont>
#include <QString>

inline constexpr const char* kBundledSansFamily = "Liberation Sans";
inline constexpr const char* kBundledMonoFamily = "Liberation Mono";

// Registers the bundled faces with the application's font database and points
// the faces the program asks for at them. The program, its screenshots and
// every GUI test call it once the application object exists; later calls do
// nothing. False when a face could not be registered (or there is no
// application object yet, in which case a later call tries again).
bool InstallBundledFonts();

// The family to draw a requested face with: the bundled sans for Arial and
// its kin, the bundled mono for Courier New and its kin, otherwise the face.
QString BundledFamily(const QString& face);

// A font of the family BundledFamily(face), hinted the same way on every
// machine (the machine's font configuration would otherwise choose, and full
// hinting moves glyph advances, so text widths and layouts would follow it).
QFont BundledFont(const QString& face);

// A fixed-width font of `pixelSize` for text that must line up in columns:
// the system's fixed-width font when the machine has one, else the bundled mono.
QFont FixedWidthFont(int pixelSize);
