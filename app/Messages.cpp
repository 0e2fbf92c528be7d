#include "Messages.h"

#include "Sqlite.h"

#include <array>

namespace {

struct TMessage {
  const char16_t* serbian;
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

QString MessageText(int number, int language) {
  if (number < 1 || number > static_cast<int>(kMessages.size())) return {};
  const TMessage& m = kMessages[number - 1];
  switch (language) {
    case 1: return QString::fromUtf16(m.serbian);
    case 2: return QString::fromUtf16(m.english);
    default: return {};
  }
}

namespace {

constexpr std::array<TMessage, 21> kNotes{{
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
    {u"Fajl bilježnice je obrisan ili zamijenjen dok je program radio, pa izmjena nije sačuvana. Ono što je ranije "
     u"sačuvano ostaje u tom fajlu; ponovo pokrenite program.",
     u"The notebook's file was deleted or replaced while the program was running, so the change was not saved. "
     u"What was saved before stays in that file; start the program again."},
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
    {u"Bilježnica %1 ne postoji, pa se novi zapis nema gdje sačuvati.",
     u"The notebook %1 does not exist, so there is nowhere to store a new entry."},
    {u"Bilježnica %1 nije otvorena, pa se novi zapis nema gdje sačuvati.",
     u"The notebook %1 is not open, so there is nowhere to store a new entry."},
}};

}  // namespace

QString NoteText(TNote note, int language) {
  const TMessage& m = kNotes[static_cast<size_t>(note)];
  return QString::fromUtf16(language == kEnglish ? m.english : m.serbian);
}

QString UserErrorText(const std::exception_ptr& error, int language) {
  QString own = ExceptionMessage(error);
  TNote note;
  switch (FailureOf(error)) {
    case TDbFailure::Locked: note = TNote::Locked; break;
    case TDbFailure::Full: note = TNote::Full; break;
    case TDbFailure::ReadOnly: note = TNote::ReadOnly; break;
    case TDbFailure::Refused: note = TNote::Refused; break;
    case TDbFailure::DiskError: note = TNote::DiskError; break;
    case TDbFailure::Gone: note = TNote::Gone; break;
    default: return own;
  }
  return NoteText(note, language) + QStringLiteral("\n\n") + own;
}
