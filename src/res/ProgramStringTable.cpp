/*
 * Holds the program's texts as one constant array and lends it out as a view.
 * InstallProgramResources registers that view at start-up, and the dialog code then fetches single
 * texts by number through win::LoadStringW. Texts with placeholders go on to win::FormatString,
 * which fills them with the caller's values.
 */
#include "res/ProgramStringTable.h"

#include "Resource.h"

namespace {

// The placeholders of a row's two texts must agree in kind and order, because the caller passes
// one argument list whatever the language: for IDS_TOTALS the dialog passes the file count for %i
// first and the size text for %s second.
const win::StringResource kStrings[] = {
    {IDS_CLOSE, L"Beenden", L"Close"},
    {IDS_FINISHED, L"Fertig!", L"Finished!"},
    {IDS_CANCEL, L"Abbrechen", L"Cancel"},
    {IDS_START, L"Start", L"Start"},
    {IDS_TARGET_FILE, L"Ziel-Datei:", L"Target File:"},
    {IDS_DATA_DIRECTORY, L"Daten-Verzeichnis:", L"Data directory:"},
    {IDS_TARVOK_DIRECTORY, L"Tarvok-Verzeichnis:", L"Tarvok directory:"},
    {IDS_APPDATA_DIRECTORY, L"Appdata-Verzeichnis:", L"Appdata directory:"},
    {IDS_CLASSIC_VERSION, L"Classic-Version", L"Classic version"},
    {IDS_DIRECTORY, L"Verzeichnis", L"Directory"},
    {IDS_FILETYPE, L"Dateityp", L"Filetype"},
    {IDS_SIZE, L"Größe", L"Size"},
    {IDS_ASK_OVERWRITE, L"%s existiert bereits! Überschreiben?",
     L"%s already exists! Do you want to overwrite it?"},
    {IDS_NOT_OVERWRITTEN, L"%s konnte nicht überschrieben werden!",
     L"%s could not be overwritten!"},
    {IDS_NUMBER_OF_FILES, L"Anzahl Dateien", L"Number of files:"},
    {IDS_TOTALS, L"Es werden %i Dateien mit insgesamt %s gepackt.",
     L"%i files with a total of %s will be packed."},
    {IDS_MAX_NUMBER, L"max. Anzahl", L"Max. number"},
    {IDS_PACKING, L"Wird gepackt:", L"Added to zip file:"},
    {IDS_CANCELLED, L"Abgebrochen!", L"Cancelled!"},
    {IDS_INI_FILES, L"Ini-Dateien", L"Ini files"},
    {IDS_ADDITIONAL_FILES, L"Zusatzdaten", L"Additional files"},
    {IDS_NOT_WRITTEN, L"%s konnte nicht geschrieben werden!", L"%s could not be written!"},
    {IDS_FINISHED_NO_REPORT,
     L"Fertig! Der Bericht TarvokZIP.txt konnte nicht ins Archiv geschrieben werden.",
     L"Finished! The report TarvokZIP.txt could not be added to the archive."},
    // Written to the terminal when the program is started where it cannot open a display.
    {IDS_NO_DISPLAY,
     L"%s kann keine Anzeige öffnen: DISPLAY oder WAYLAND_DISPLAY muss eine laufende nennen.",
     L"%s cannot open a display: DISPLAY or WAYLAND_DISPLAY must name one that is running."},
    // What assistive technologies read for controls that show no text of their own.
    {IDS_BROWSE, L"Durchsuchen", L"Browse"},
    {IDS_SELECT_ALL, L"Alle auswählen", L"Select all"},
};

} // namespace

std::span<const win::StringResource> ProgramStringTable() {
    // The array has static storage duration, so the span stays valid after the return and no text
    // is copied.
    return kStrings;
}
