/*
 * Holds the program's fixed bilingual texts and turns errors into what the error box shows.
 * MessageText serves the fifteen numbered window messages from one table, and NoteText serves the
 * program's own notes from a second table indexed by TNote. UserErrorReport first rethrows the
 * error to spot a refused symbolic link, then sorts a notebook failure into a plain note. In both
 * of those cases the exception's own message moves to the details. Any error outside these cases
 * keeps its own message as the text.
 */
#include "app/Messages.h"

#include "core/PrivateFile.h"
#include "store/engine/Sqlite.h"

#include <QDir>

#include <array>

namespace {

// One text in both languages, as UTF-16 literals with static storage; QString::fromUtf16 reads
// each up to its terminating null.
struct TMessage {
  // Shown for language kSerbian, and by NoteText for any language other than kEnglish.
  const char16_t* serbian;
  // Shown only when the language asked for is kEnglish (2).
  const char16_t* english;
};

// The texts exactly as the windows show them, spelling and blanks included.
constexpr std::array<TMessage, 15> kMessages{{
    {u"Odaberite kategoriju", u"Select a category"},
    {u"Potvrda", u"Confirm"},
    {u"Označiti kao favorita?", u"Mark as favorite?"},
    {u"UPOZORENJE!\nAko obrišete kategoriju , izbrisaće se i svi zapisi koji pripadaju ovoj kategoriji.\n"
     u"Nastaviti sa brisanjem?",
     u"WARNING!\nIf you delete this category , all records that belong to this category will also be deleted.\n"
     u"Procede with deleting?"},
    {u"Unijeti novi zapis?", u"Save record?"},
    {u"Zavrseno", u"Done"},
    {u"Uspiješno ste unijeli novi zapis", u"Record saved successfully"},
    {u"Izbrisati zapis?", u"Delete record?"},
    {u"Novo ime", u"New name"},
    {u"Unesite novo ime", u"Enter new name"},
    {u"Novi naslov", u"New title"},
    {u"Unesite novi naslov za zapis", u"Enter new title"},
    {u"Morate odabrati kategoriju i unijeti naslov!", u"You must choose category and enter title!"},
    {u"Izbrisati iz favorita?", u"remove from favorites?"},
    {u"Sačuvati izmjene?", u"save changes?"},
}};

}  // namespace

// Serves the numbered messages of TMessageNumber; each row of kMessages answers one number, in
// order.
QString MessageText(int number, int language) {
  // Numbers run from 1 to 15, the table's size; 0, any negative number and 16 or more give the
  // empty text rather than reading past the table.
  if (number < 1 || number > static_cast<int>(kMessages.size())) return {};
  // The numbers start at 1 and the rows at 0: msgDeleteCategory (4) reads kMessages[3], the
  // warning before a category is deleted.
  const TMessage& m = kMessages[number - 1];
  // Here 1 and 2 are the values of kSerbian and kEnglish; unlike NoteText, any other language
  // yields the empty text.
  switch (language) {
    case 1: return QString::fromUtf16(m.serbian);
    case 2: return QString::fromUtf16(m.english);
    default: return {};
  }
}

namespace {

// Sixty rows, one for each TNote enumerator in declaration order, so NoteText finds a note by its
// enumerator's position. A new note needs its row at the same place and a larger count. The
// callers fill %1 and %2 with QString::arg; the Serbian texts quote with „“ and the English with
// plain double quotes.
constexpr std::array<TMessage, 60> kNotes{{
    {u"Biće izbrisani kategorija „%1“ i svi njeni zapisi (%2).",
     u"The category \"%1\" and all its entries (%2) will be deleted."},
    {u"Bilježnica %1 ne postoji.\nNapraviti novu, praznu bilježnicu na tom mjestu?",
     u"The notebook %1 does not exist.\nCreate a new, empty notebook there?"},
    {u"Dodajte kategorije sa F9", u"Add categories with F9"},
    {u"Bilježnicu trenutno koristi drugi program, pa izmjena nije sačuvana. Zatvorite taj program i pokušajte ponovo.",
     u"Another program is using the notebook, so the change was not saved. Close that program and try again."},
    {u"Na disku nema mjesta, pa izmjena nije sačuvana. Oslobodite prostor na disku i pokušajte ponovo.",
     u"The disk is full, so the change was not saved. Free some space on the disk and try again."},
    {u"U bilježnicu se ne može pisati, pa izmjena nije sačuvana. Dozvolite pisanje u fajl bilježnice i njegov folder, "
     u"pa pokušajte ponovo.",
     u"The notebook cannot be written to, so the change was not saved. Allow writing to the notebook's file and its "
     u"folder, then try again."},
    {u"Bilježnica ne prihvata ovu vrijednost (na primjer naziv ili naslov duži od 255 znakova). Ispravite je i "
     u"pokušajte ponovo.",
     u"The notebook does not accept this value (for example a name or title longer than 255 characters). Correct it "
     u"and try again."},
    {u"Bilježnica se ne može pročitati ili upisati zbog greške diska. Provjerite disk i pokušajte ponovo.",
     u"The notebook cannot be read or written because of a disk error. Check the disk and try again."},
    {u"Fajl bilježnice je obrisan ili zamijenjen dok je program radio, pa izmjena nije sačuvana.",
     u"The notebook's file was deleted or replaced while the program was running, so the change was not saved."},
    {u"Bilježnica je oštećena: program ne može pročitati sve što je u njoj. Vratite je iz rezervne kopije ili "
     u"pokrenite notarium-db check da vidite šta je oštećeno.",
     u"The notebook is damaged: the program cannot read all of it. Restore it from a backup copy, or run "
     u"notarium-db check to see what is damaged."},
    {u"Fajl bilježnice nije bilježnica Notariuma, pa se ne može otvoriti. Stavite bilježnicu na njegovo mjesto, ili "
     u"sklonite fajl i ponovo pokrenite program da napravi novu, praznu.",
     u"The notebook's file is not a Notarium notebook, so it cannot be opened. Put a notebook in its place, or move "
     u"the file away and start the program again to make a new, empty one."},
    {u"Bilježnica je javila grešku, pa radnja nije izvršena.",
     u"The notebook reported an error, so the action was not carried out."},
    {u"Greška", u"Error"},
    {u"Tekst je predug: dozvoljeno je najviše %1 znakova, a upisano je %2. Skratite ga i pokušajte ponovo.",
     u"The text is too long: at most %1 characters are allowed, and it has %2. Shorten it and try again."},
    {u"Lozinka bilježnice", u"Notebook passphrase"},
    {u"Bilježnica %1 je zaključana vašom lozinkom.\nUnesite lozinku:",
     u"The notebook %1 is locked with your passphrase.\nEnter the passphrase:"},
    {u"Ta lozinka ne otvara bilježnicu. Pokušajte ponovo.", u"That passphrase does not open the notebook. Try again."},
    {u"Tekst zapisa", u"Text of the entry"},
    {u"Naziv nove kategorije", u"Name of a new category"},
    {u"Prvi zapis", u"First entry"},
    {u"Prethodni zapis", u"Previous entry"},
    {u"Sljedeći zapis", u"Next entry"},
    {u"Posljednji zapis", u"Last entry"},
    {u"Bilježnicu trenutno koristi drugi program, pa zapis nije pročitan; ništa nije izmijenjeno. Zapis se ponovo "
     u"čita čim ga taj program pusti.",
     u"Another program is using the notebook, so the entry could not be read; nothing was changed. It is read again "
     u"as soon as that program lets go."},
    {u"Tekst ovog zapisa se trenutno ne može pročitati.", u"The text of this entry cannot be read right now."},
    {u"Napravite bilježnicu sa F9", u"Create a notebook with F9"},
    {u"Otključajte bilježnicu sa F9", u"Unlock the notebook with F9"},
    {u"Bilježnica nije otvorena", u"No notebook is open"},
    {u"Otvorite bilježnicu sa F9", u"Open the notebook with F9"},
    {u"Bilježnicu trenutno koristi drugi program, pa se nije mogla otvoriti; ništa nije izmijenjeno. Kad je taj "
     u"program pusti, otvorite je sa F9.",
     u"Another program is using the notebook, so it could not be opened; nothing was changed. Once that program "
     u"lets go of it, open it with F9."},
    {u"Kategorija „%1“", u"Category \"%1\""},
    {u"Naziv kategorije ne može biti samo od razmaka, jer se ne bi vidio u spisku. Unesite naziv koji se vidi i "
     u"pokušajte ponovo.",
     u"A category name cannot be blanks only, as it would not show in the lists. Type a name that can be seen and try "
     u"again."},
    {u"Fajl %1 je simbolička veza koju je mogao postaviti drugi korisnik, pa program kroz nju ništa ne upisuje. "
     u"Uklonite vezu ili na njeno mjesto stavite pravi fajl, pa pokušajte ponovo.",
     u"The file %1 is a symbolic link that another user could have put there, so the program writes nothing "
     u"through it. Remove the link or put the real file in its place, then try again."},
    {u"Bilježnica %1 ne postoji, pa se novi zapis nema gdje sačuvati.",
     u"The notebook %1 does not exist, so there is nowhere to store a new entry."},
    {u"Bilježnica %1 nije otvorena, pa se novi zapis nema gdje sačuvati.",
     u"The notebook %1 is not open, so there is nowhere to store a new entry."},
    {u"Fajl bilježnice %1 je obrisan dok je program radio, pa izmjena nije sačuvana. Program još drži otvorenu "
     u"bilježnicu kakva je bila prije izmjene, ali je nijedan fajl više ne sadrži: kad se program zatvori, ona je "
     u"izgubljena.",
     u"The notebook's file %1 was deleted while the program was running, so the change was not saved. The program "
     u"still holds the notebook open as it was before the change, but no file holds it any more: when the program "
     u"closes, it is lost."},
    {u"Fajl bilježnice %1 je zamijenjen drugim fajlom dok je program radio, pa izmjena nije sačuvana. Program još "
     u"drži otvorenu bilježnicu kakva je bila prije izmjene, ali je fajl na tom mjestu sada drugi: kad se program "
     u"zatvori, otvorena bilježnica je izgubljena.",
     u"The notebook's file %1 was replaced by another file while the program was running, so the change was not "
     u"saved. The program still holds the notebook open as it was before the change, but the file at that place is "
     u"now another one: when the program closes, the open notebook is lost."},
    {u"Sačuvati otvorenu bilježnicu u fajl koji odaberete?", u"Save the open notebook to a file you choose?"},
    {u"Sačuvaj otvorenu bilježnicu", u"Save the open notebook"},
    {u"Fajl %1 već postoji. Kopija bilježnice se nikad ne upisuje preko postojećeg fajla; odaberite drugo ime.",
     u"The file %1 already exists. A copy of the notebook never writes over an existing file; choose another name."},
    {u"Otvorena bilježnica je sačuvana u %1.\n\nIzmjene u programu se i dalje ne mogu sačuvati. Da biste radili s "
     u"kopijom, zatvorite program, stavite kopiju na mjesto %2 (pod tim imenom) i ponovo pokrenite program.",
     u"The open notebook was saved to %1.\n\nChanges in the program still cannot be saved. To work with the copy, "
     u"close the program, put the copy in place of %2 (under that name) and start the program again."},
    {u"Otvorena bilježnica je ponovo sačuvana kao %1 i rad se nastavlja s njom. Izmjenu koja nije sačuvana unesite "
     u"ponovo.",
     u"The open notebook was saved again as %1, and work goes on with it. Make the change that was not saved once "
     u"more."},
    {u"Zapis „%1“ je u međuvremenu izmijenio ili obrisao drugi program, pa je vraćen kao novi zapis; ono što je "
     u"drugi program ostavio nije dirano.",
     u"Another program changed or deleted the entry \"%1\" meanwhile, so it was restored as a new entry; what that "
     u"program left was not touched."},
    {u"Kategorija „%1“ je vraćena pod imenom „%2“, jer to ime sada ima druga kategorija.",
     u"The category \"%1\" was restored under the name \"%2\", as another category now has its name."},
    {u"Nema druge kategorije u koju bi se zapis premjestio. Dodajte je sa F9.",
     u"There is no other category to move the entry to. Add one with F9."},
    {u"Zapis „%1“ premjestiti u kategoriju:", u"Move the entry \"%1\" to the category:"},
    {u"Sve kategorije su pretražene na disku; pretraga će biti brža čim se bilježnica učita u memoriju.",
     u"All categories were searched on the disk; searches will be faster as soon as the notebook is read into "
     u"memory."},
    {u"Sve kategorije su pretražene na disku: bilježnica je prevelika da bi se držala u memoriji, pa svaka pretraga "
     u"svih kategorija traje duže.",
     u"All categories were searched on the disk: the notebook is too large to keep in memory, so every search of all "
     u"categories takes longer."},
    {u"Sinhronizacija: izmjene stigle u %1 sa „%2“", u"Sync: changes came at %1 from \"%2\""},
    {u"Folder za sinhronizaciju nije dostupan: %1", u"The sync folder is not available: %1"},
    {u"Folder za sinhronizaciju %1 se ne može koristiti; notarium-db sync kaže zašto.",
     u"The sync folder %1 cannot be used; notarium-db sync tells why."},
    {u"Sinhronizacija: fajlova izmjena koji se ne mogu pročitati: %1; preskočeni su, a notarium-db sync ih imenuje.",
     u"Sync: change files that cannot be read: %1; they were skipped, and notarium-db sync names them."},
    {u"Sinhronizacija nije uspjela: bilježnica je javila grešku.", u"Sync failed: the notebook reported an error."},
    {u"(nijedan: bilježnica se ne sinhronizuje)", u"(none: the notebook is not synced)"},
    {u"Odaberite folder za sinhronizaciju", u"Choose the sync folder"},
    {u"Folder %1 ne postoji, pa sinhronizacija nije uključena; ništa nije izmijenjeno.",
     u"The folder %1 does not exist, so sync was not turned on; nothing was changed."},
    {u"Folder %1 pripada drugoj bilježnici: ključ ove bilježnice ga ne otvara. Sinhronizacija nije uključena; ništa "
     u"nije izmijenjeno. Odaberite prazan folder ili folder u koji ova bilježnica piše na drugom računaru.",
     u"The folder %1 belongs to another notebook: this notebook's key does not open it. Sync was not turned on; "
     u"nothing was changed. Choose an empty folder, or the folder this notebook writes to on another machine."},
    {u"U folder %1 se ne može upisivati, pa sinhronizacija nije uključena; ništa nije izmijenjeno.",
     u"The folder %1 cannot be written to, so sync was not turned on; nothing was changed."},
    {u"Folder %1 se trenutno ne može koristiti za sinhronizaciju (notarium-db sync --folder kaže zašto); ništa nije "
     u"izmijenjeno.",
     u"The folder %1 cannot be used for sync right now (notarium-db sync --folder tells why); nothing was changed."},
    {u"Prestati sinhronizovati ovu bilježnicu s folderom %1?\n\nSvi zapisi ostaju u bilježnici, a ono što je već u "
     u"folderu ostaje tamo. Izmjene se više ne upisuju u folder niti čitaju iz njega dok se folder ponovo ne odabere.",
     u"Stop syncing this notebook with the folder %1?\n\nEvery entry stays in the notebook, and what is in the folder "
     u"stays there. Changes are no longer written to the folder or read from it until a folder is chosen again."},
}};

}  // namespace

// Unlike MessageText, this never gives the empty text for an unknown language: everything but
// kEnglish falls back to Serbian.
QString NoteText(TNote note, int language) {
  // The enumerator's underlying value is the row: TNote::Locked, the fourth enumerator, reads
  // kNotes[3], the text about another program using the notebook.
  const TMessage& m = kNotes[static_cast<size_t>(note)];
  return QString::fromUtf16(language == kEnglish ? m.english : m.serbian);
}

namespace {

// The engine's result code a notebook's failure carries; 0 for any other error.
int EngineCode(const std::exception_ptr& error) {
  const auto failure = DatabaseErrorOf(error);
  return failure ? failure->Code() : 0;
}

}  // namespace

TErrorReport UserErrorReport(const std::exception_ptr& error, int language) {
  // The exception's own message is the first text, with the details empty and the error caption
  // set. Errors that no plain note covers go out in this form.
  TErrorReport report{ExceptionMessage(error), QString(), NoteText(TNote::ErrorCaption, language)};
  try {
    // Rethrowing is the only way to test an exception_ptr's type. A null error skips it and goes
    // on to the failure sorting below.
    if (error) std::rethrow_exception(error);
  } catch (const EForeignLink& e) {
    // The full message moves to the details, and the text becomes the sentence about the link with
    // its file filled in.
    report.details = report.text;
    // The path is shown in the platform's own separators, as the user would type it.
    report.text = NoteText(TNote::ForeignLink, language).arg(QDir::toNativeSeparators(e.Path()));
    // A refused link returns here, so no engine failure class can replace its note.
    return report;
  } catch (...) {
  }
  // This note stays only when the engine reported a failure with a nonzero code that no case below
  // names.
  TNote note = TNote::NotebookError;
  // FailureOf sorts the error into one failure class, and each class the user can act on has its
  // own note.
  switch (FailureOf(error)) {
    // A lock met while reading tells the user nothing was changed and the entry is read again
    // later. A lock met while saving says the change was not saved.
    case TDbFailure::Locked: note = FailedWhileReading(error) ? TNote::LockedRead : TNote::Locked; break;
    case TDbFailure::Full: note = TNote::Full; break;
    case TDbFailure::ReadOnly: note = TNote::ReadOnly; break;
    case TDbFailure::Refused: note = TNote::Refused; break;
    case TDbFailure::DiskError: note = TNote::DiskError; break;
    case TDbFailure::Gone: note = TNote::Gone; break;
    case TDbFailure::Damaged: note = TNote::Damaged; break;
    case TDbFailure::NotANotebook: note = TNote::NotANotebook; break;
    // This covers every other class, including errors that are not the notebook's at all.
    default:
      // Our own failures (a dataset used wrongly) say what they are.
      if (EngineCode(error) == 0) return report;
      // A nonzero engine code keeps TNote::NotebookError, so the user gets a plain sentence with
      // the engine's words behind the details button.
      break;
  }
  // The exception's message, for example the engine's wording for a full disk, becomes the
  // details. The text is replaced by the chosen note in the user's language.
  report.details = report.text;
  report.text = NoteText(note, language);
  return report;
}
