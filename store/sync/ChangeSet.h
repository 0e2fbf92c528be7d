// What one round of a device carries to the others: the changed fields of
// categories and entries, each with its clock, and the deletes, as a versioned,
// compressed JSON text, a line each for the round and for each category or
// entry (the change file's plain text, which the folder layer encrypts):
//
//   "NSC1" + SHA-256 of the rest + qCompress(
//     {"format": "notarium-changes", "version": 1, "device": "<32 hex>",
//      "name": "<host name>", "sequence": "7", "snapshot": false}
//     {"id": "<32 hex>", "kind": "category" | "entry",
//      "fields": {"title": {"v": "...", "c": "<clock>", "b": "<clock>", "x": "..."}},
//      "seen": {"title": "<clock>"}}
//     ...)
//
// "v" is the value (text, null, or 0/1 for "favorite"; a category's id for an
// entry's "category"), "c" the clock of the edit, "b" the clock of the value
// the edit replaced (what its writer had seen), "x" for a body the entry's
// title when it was written, "o" the clocks of versions that writers replaced
// having seen them (in a snapshot). "seen" is a delete: the clocks of the
// fields its writer had seen. A snapshot ("snapshot": true) holds every
// category and entry its device knows, with all of that, and stands for the
// device's earlier files, which it then removes once every device has them.
#pragma once

#include "core/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

enum class TSyncKind { Category, Entry };

// A category has its name; an entry the others.
enum TSyncField { kName = 0, kTitle, kBody, kEntered, kCategory, kFavorite, kFieldCount };

// One field's value as a writer set it.
struct TFieldVersion {
  // Null, a text, or an integer (the favourite flag).
  QVariant value;
  // Empty for a field never written.
  QString clock;
  QString base;
  // For a body: the entry's title when the body was written.
  QString context;
  bool Written() const { return !clock.isEmpty(); }
};

struct TObjectChange {
  QString id;
  TSyncKind kind = TSyncKind::Entry;
  // Fields not written by the change have no clock.
  std::array<TFieldVersion, kFieldCount> fields;
  // A delete's clocks, one per field (empty where the writer had seen none).
  std::array<QString, kFieldCount> seen;
  // Of a title and a body: the clocks of versions their writers replaced having seen them (in snapshots).
  std::array<QStringList, kFieldCount> overwritten;
};

struct TChangeSet {
  QString device;
  QString name;
  quint64 sequence = 0;
  // A snapshot holds the whole state of its device's notebook, so that its earlier files may go.
  bool snapshot = false;
  std::vector<TObjectChange> objects;
};

// A change file's text that cannot be taken: of a later version, or not one
// at all. Nothing of such a file is applied.
class EChangeSetError : public Exception {
public:
  EChangeSetError(QString message, bool newer) : Exception(std::move(message)), Newer(newer) {}
  bool Newer;
};

constexpr int kChangeSetVersion = 1;

QByteArray EncodeChangeSet(const TChangeSet& changes);
// Checks every value as the notebook will take it (a title of up to 255
// characters, a date as the notebook keeps one, a well-formed clock and id),
// so that a file is applied whole or not at all. Raises EChangeSetError.
TChangeSet DecodeChangeSet(const QByteArray& plain);

// Whether `text` is an id of a device, category or entry: 32 lowercase hexadecimal digits.
bool IsSyncId(const QString& text);
// A clock as text, ordered as the clocks are: 16 hexadecimal digits of the wall time in milliseconds, 8 of the
// counter, then the device's id.
QString ClockText(qint64 wallMs, quint32 counter, const QString& device);
bool IsClockText(const QString& text);
qint64 ClockWall(const QString& clock);
quint32 ClockCounter(const QString& clock);
QString ClockDevice(const QString& clock);
