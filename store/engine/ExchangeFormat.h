// What the export writer and reader share: the format's marker and version,
// the date forms of "entered", the fields' length, and how a fault's place in
// an export is named.
#pragma once

#include <QString>

#include <optional>

inline constexpr char kExportFormatMarker[] = "notarium-export";
inline constexpr int kExportFormatVersion = 1;
// The notebook's text fields hold this many characters (code points, as the engine counts them).
inline constexpr qsizetype kExportMaxText = 255;

inline const QString kExportDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString kExportDateTimeFormat = QStringLiteral("yyyy-MM-dd'T'hh:mm:ss");

// Where in the export a fault is, for the message: "Category 2 \"Posao\", entry 3".
QString ExportPlace(int category, const std::optional<QString>& name, int entry = 0);
