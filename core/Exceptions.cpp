/*
 * Reads any exception's display text, and raises list-index errors that name the index.
 */
#include "core/Exceptions.h"

QString ExceptionMessage(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  // A null pointer, or a thrown type outside std::exception, gives the empty text.
  return QString();
}

void RaiseListIndexError(qsizetype index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
