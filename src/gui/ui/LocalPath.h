#pragma once
// File names are bytes, and not every name is UTF-8 (an old archive, a camera,
// a Windows share). A byte that is not part of valid UTF-8 travels in the
// QString as the lone surrogate U+DC00 + byte, so a name the system gave
// reaches the system again unchanged; Qt's own decoding would turn it into
// U+FFFD and the file could no longer be opened.
#include <QByteArray>
#include <QString>

#include <string>

QString PathFromLocal(const QByteArray& bytes);
QByteArray LocalFromPath(const QString& path);
// The bytes as the core's file functions take them.
inline std::string LocalPathBytes(const QString& path) {
    return LocalFromPath(path).toStdString();
}
