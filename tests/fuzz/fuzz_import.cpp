// Arbitrary bytes through the JSON export reader. Whatever it accepts writes
// back as an export that reads to the same notebook and writes to the same
// bytes again, keeps every date through the form the notebook stores, and
// goes through the Markdown and HTML writers. Nothing touches a file: the
// per-input work is the reader and the writers alone.
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& input, const QByteArray& written = QByteArray()) {
  std::fprintf(stderr, "fuzz_import: %s\n--- input ---\n%s\n--- written ---\n%s\n", what, input.toHex(' ').constData(),
               written.constData());
  std::abort();
}

bool SameNotebook(const TExchangeNotebook& a, const TExchangeNotebook& b) {
  if (a.size() != b.size()) return false;
  for (size_t c = 0; c < a.size(); ++c) {
    if (a[c].name != b[c].name || a[c].entries.size() != b[c].entries.size()) return false;
    for (size_t i = 0; i < a[c].entries.size(); ++i) {
      const TExchangeEntry& x = a[c].entries[i];
      const TExchangeEntry& y = b[c].entries[i];
      if (x.title != y.title || x.body != y.body || x.entered != y.entered || x.favorite != y.favorite) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TExchangeNotebook notebook;
  try {
    notebook = ParseJsonExport(input);
  } catch (const EImportError&) {
    return 0;  // refused with a message: the import makes no file
  }

  const QByteArray written = WriteExport(notebook, TExportFormat::Json);
  TExchangeNotebook again;
  try {
    again = ParseJsonExport(written);
  } catch (const EImportError& e) {
    Fail(qPrintable(QStringLiteral("an export does not read back: ") + e.Message()), input, written);
  }
  if (!SameNotebook(notebook, again)) Fail("the export read back to another notebook", input, written);
  if (WriteExport(again, TExportFormat::Json) != written) Fail("the second export differs", input, written);

  // The dates go into the notebook in its stored form and must come out the same.
  for (const TExchangeCategory& category : notebook)
    for (const TExchangeEntry& e : category.entries)
      if (e.entered) {
        const auto stored = ParseStoredDateTime(FormatStoredDateTime(*e.entered));
        if (!stored || stored->date() != e.entered->date() || stored->time() != e.entered->time())
          Fail("a date changes in the notebook's stored form", input, written);
      }

  WriteExport(notebook, TExportFormat::Markdown);
  WriteExport(notebook, TExportFormat::Html);
  return 0;
}
