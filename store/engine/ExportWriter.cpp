// The export's writers: the JSON exchange format, and Markdown and HTML
// documents for reading.
#include "store/engine/Exchange.h"

#include "store/engine/ExchangeFormat.h"

namespace {

QString ExportDate(const QDateTime& value) {
  return value.toString(value.time() == QTime(0, 0) ? kExportDateFormat : kExportDateTimeFormat);
}

// Lines as a document shows them: a Windows line end or a lone carriage return is one line break.
QString UnixLines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// A heading is one line.
QString OneLine(const QString& text) {
  QString t = UnixLines(text);
  t.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return t;
}

// ---------------------------------------------------------------- JSON

QString JsonString(const std::optional<QString>& text) {
  if (!text) return QStringLiteral("null");
  QString out = QStringLiteral("\"");
  out.reserve(text->size() + 2);
  for (const QChar c : *text) {
    switch (c.unicode()) {
      case '"': out += QStringLiteral("\\\""); break;
      case '\\': out += QStringLiteral("\\\\"); break;
      case '\b': out += QStringLiteral("\\b"); break;
      case '\f': out += QStringLiteral("\\f"); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      default:
        // U+FEFF is written as an escape: a reader may take it raw for a byte order mark and drop it.
        if (c.unicode() < 0x20 || c.unicode() == 0xFEFF)
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  return out + QLatin1Char('"');
}

// Written by hand rather than through QJsonDocument, which orders keys alphabetically: the marker comes first, and
// the same notebook always gives the same bytes.
QString Json(const TExchangeNotebook& notebook) {
  QString out = QStringLiteral("{\n  \"format\": \"%1\",\n  \"version\": %2,\n  \"categories\": [")
                    .arg(QLatin1String(kExportFormatMarker))
                    .arg(kExportFormatVersion);
  for (std::size_t i = 0; i < notebook.size(); ++i) {
    const TExchangeCategory& category = notebook[i];
    out += QLatin1String(i ? ",\n" : "\n");
    out += QStringLiteral("    {\n      \"name\": %1,\n      \"entries\": [").arg(JsonString(category.name));
    for (std::size_t j = 0; j < category.entries.size(); ++j) {
      const TExchangeEntry& e = category.entries[j];
      out += QLatin1String(j ? ",\n" : "\n");
      out += QStringLiteral(
                 "        {\n          \"title\": %1,\n          \"body\": %2,\n          \"entered\": %3,\n"
                 "          \"favorite\": %4\n        }")
                 .arg(JsonString(e.title), JsonString(e.body),
                      JsonString(e.entered ? std::optional<QString>(ExportDate(*e.entered)) : std::nullopt),
                      QLatin1String(e.favorite ? "true" : "false"));
    }
    out += category.entries.empty() ? QStringLiteral("]\n    }") : QStringLiteral("\n      ]\n    }");
  }
  out += notebook.empty() ? QStringLiteral("]\n}\n") : QStringLiteral("\n  ]\n}\n");
  return out;
}

// ---------------------------------------------------------------- Markdown

// Backslashes the characters that would start emphasis, code, a link, raw HTML or an entity, or close a heading.
QString MarkdownInline(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : OneLine(text)) {
    if (QStringLiteral("\\`*_[]<>&#~|").contains(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// A body goes in a fenced block, where nothing is markup: its lines are shown as they are, a line starting with '#'
// included. The fence is longer than any run of backticks in the body, so no line of it can close the block.
QString MarkdownBody(const QString& body) {
  const QString text = UnixLines(body);
  qsizetype longest = 0, run = 0;
  for (const QChar c : text) {
    run = c == QLatin1Char('`') ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const QString fence(std::max<qsizetype>(3, longest + 1), QLatin1Char('`'));
  QString out = fence + QLatin1Char('\n') + text;
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
  return out + fence + QLatin1Char('\n');
}

QString EntryLine(const TExchangeEntry& e) {
  QString line = e.entered ? QStringLiteral("Entered %1").arg(ExportDate(*e.entered)) : QStringLiteral("No date");
  if (e.favorite) line += QStringLiteral(" · favourite");
  return line;
}

QString Markdown(const TExchangeNotebook& notebook) {
  QString out = QStringLiteral("# Notarium notebook\n");
  for (const TExchangeCategory& category : notebook) {
    out +=
        QStringLiteral("\n## %1\n").arg(category.name ? MarkdownInline(*category.name) : QStringLiteral("_No name_"));
    if (category.entries.empty()) out += QStringLiteral("\n_No entries._\n");
    for (const TExchangeEntry& e : category.entries) {
      out += QStringLiteral("\n### %1\n\n%2\n\n")
                 .arg(e.title ? MarkdownInline(*e.title) : QStringLiteral("_No title_"), EntryLine(e));
      out += e.body ? MarkdownBody(*e.body) : QStringLiteral("_No text._\n");
    }
  }
  return out;
}

// ---------------------------------------------------------------- HTML

QString HtmlText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QStringLiteral("&amp;"); break;
      case '<': out += QStringLiteral("&lt;"); break;
      case '>': out += QStringLiteral("&gt;"); break;
      case '"': out += QStringLiteral("&quot;"); break;
      case '\'': out += QStringLiteral("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

QString HtmlName(const TExchangeCategory& category) {
  return category.name ? HtmlText(OneLine(*category.name)) : QStringLiteral("<em>No name</em>");
}

QString Html(const TExchangeNotebook& notebook) {
  QString out = QStringLiteral(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Notarium notebook</title>\n"
      "<style>\npre { white-space: pre-wrap; font-family: inherit; }\n.meta, .none { color: #555; }\n</style>\n"
      "</head>\n<body>\n<h1>Notarium notebook</h1>\n<nav>\n<h2>Categories</h2>\n<ul>\n");
  // Anchors go by position, so that two categories of one name still have one each.
  for (std::size_t i = 0; i < notebook.size(); ++i)
    out += QStringLiteral("<li><a href=\"#category-%1\">%2</a></li>\n").arg(i + 1).arg(HtmlName(notebook[i]));
  out += QStringLiteral("</ul>\n</nav>\n");
  for (std::size_t i = 0; i < notebook.size(); ++i) {
    const TExchangeCategory& category = notebook[i];
    out += QStringLiteral("<section id=\"category-%1\">\n<h2>%2</h2>\n").arg(i + 1).arg(HtmlName(category));
    if (category.entries.empty()) out += QStringLiteral("<p class=\"none\">No entries.</p>\n");
    for (const TExchangeEntry& e : category.entries) {
      out += QStringLiteral("<article>\n<h3>%1</h3>\n<p class=\"meta\">%2</p>\n")
                 .arg(e.title ? HtmlText(OneLine(*e.title)) : QStringLiteral("<em>No title</em>"), EntryLine(e));
      // A reader drops the line break right after <pre>: the one written here, never the body's own first one.
      out += e.body ? QStringLiteral("<pre>\n%1</pre>\n").arg(HtmlText(UnixLines(*e.body)))
                    : QStringLiteral("<p class=\"none\">No text.</p>\n");
      out += QStringLiteral("</article>\n");
    }
    out += QStringLiteral("</section>\n");
  }
  return out + QStringLiteral("</body>\n</html>\n");
}

}  // namespace

QByteArray WriteExport(const TExchangeNotebook& notebook, TExportFormat format) {
  switch (format) {
    case TExportFormat::Json: return Json(notebook).toUtf8();
    case TExportFormat::Markdown: return Markdown(notebook).toUtf8();
    case TExportFormat::Html: return Html(notebook).toUtf8();
  }
  return {};
}
