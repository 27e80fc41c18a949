/*
 * Holds the shell's texts in six languages and serves them by slot number. init picks one language
 * and copies its text pointers into the slots; get reads only those slots, so init has to run
 * first. Until then each lookup gives the word "NULL", which linkQuestionText recognises and
 * replaces with an English question. The texts are literals in static storage, so callers may keep
 * the pointers and must not free them.
 */
#include "platform/shell/SystemMessages.h"

#include <string_view>

namespace {

// One row of the table. The position of a text is its slot number, so the order must agree with
// kWaitMessage (6) and kConnectQuestion (8); a text inserted in the middle would shift the later
// slots.
struct Language {
    int id;  // primary language identifier; 0 for the English default
    const char16_t* texts[SystemMessages::kCount];
};

// The English row must stay first, because init starts from element 0. Slot 7 is a printf format
// with one %.2f in each language, so whoever shows it must supply one floating-point number. A row
// with too few texts still compiles, and its last slots become null.
const Language kLanguages[] = {
    {0, {
        u"Game installed.\nDo you want to launch it?",
        u"Could not launch the game.\nPlease launch it from Games folder.",
        u"Notice",
        u"Are you sure you want to quit?",
        u"Could not free the required memory to run the game.\nPlease try closing all running applications and launch the game again.",
        u"Do you want to keep your saved data?",
        u"Please wait",
        u"Cannot install the game. You need at least %.2f MB of free storage space on the device to install the game.",
        u"Do you want to connect to the Internet?"}},
    {7, {
        u"Das Spiel ist installiert.\nMöchtest du es jetzt starten?",
        u"Spiel konnte nicht gestartet werden.\nVersuche, es vom Spiele-Ordner aus zu starten.",
        u"Hinweis",
        u"Wirklich beenden?",
        u"Es gibt nicht genügend freien Speicherplatz für das Spiel.\nBeende bitte alle Anwendungen und starte das Spiel erneut.",
        u"Möchtest du deine gespeicherten Daten behalten?",
        u"Bitte warten",
        u"Cannot install the game. You need at least %.2f of free storage space.",
        u"Möchtest du eine Internetverbindung herstellen?"}},
    {10, {
        u"Juego instalado.\n¿Quieres ejecutarlo ahora?",
        u"No se pudo ejecutar el juego.\nPor favor ejecutalo desde la carpeta Juegos o Games.",
        u"Advertencia",
        u"¿Estas seguro que quieres salir?",
        u"No se ha podido liberar el espacio de memoria requerido para ejecutar el juego.\nPor favor, intenta cerrar todas las aplicaciones y vuelve a abrir el juego.",
        u"¿Quieres conservar tus datos guardados?",
        u"Aguarde",
        u"No puedo instalar el juego. Usted necesita de por lo menos %.2f MB de espacio de almecenamiento libre en el teléfono para poder instalarlo.",
        u"¿Quieres conectarte a internet"}},
    {12, {
        u"Jeu installé.\nLancer le jeu?",
        u"Impossible de lancer le jeu.\nVeuillez le lancer à partir du dossier Jeux.",
        u"Avertissement",
        u"Etes-vous sûr de vouloir quitter?",
        u"Impossible de libérer la mémoire requise pour lancer le jeu.\nFermez toutes les applications en cours et relancez le jeu.",
        u"Voulez-vous conserver les données sauvegardées?",
        u"Merci de patienter",
        u"Cannot install the game. You need at least %.2f of free storage space.",
        u"Voulez-vous vous connecter à Internet?"}},
    {22, {
        u"Jogo instalado.\nDeseja iniciá-lo?",
        u"Não foi possível iniciar o jogo.\nFavor iniciá-lo da pasta de jogos.",
        u"Aviso",
        u"Tenz a certeza que queres sair?",
        u"Não foi possivel obter a memória requerida para que o jogo funcione.\nPor favor, tenta fechar todas as aplicações e inicia o jogo de novo.",
        u"Queres manter os teus dados guardados?",
        u"Aguarde",
        u"Cannot install the game. You need at least %.2f of free storage space.",
        u"Queres ligar-te à Internet?"}},
    {5, {
        u"Hra nainstalována.\nChceš ji spustit?",
        u"Nepodarilo se spustit hru.\nSpust ji z adresáre her.",
        u"Poznámka",
        u"Chceš doopravdy skoncit?",
        u"Uvolnení potrebné pameti se nezdarilo.\nZkus zavrít všechny aplikace a spustit hru znovu.",
        u"Chceš zachovat svá uložená data?",
        u"Please wait",
        u"Nelze nainstalovat hru. Potrebuješ alespon %.2f MB volného místa v telefonu pro instalaci hry.",
        u"Do you want to connect to the Internet?"}},
};

const char16_t* g_slots[SystemMessages::kCount] = {};

}  // namespace

// Expects the primary identifier alone, without the sublanguage bits. 7 selects the German row; 9
// matches no row and leaves the English one chosen. A further call simply overwrites all nine
// slots.
void SystemMessages::init(int primaryLanguage) {
    const Language* chosen = &kLanguages[0];
    for (const Language& language : kLanguages)
        if (language.id == primaryLanguage && language.id != 0) chosen = &language;
    for (int i = 0; i < kCount; ++i) g_slots[i] = chosen->texts[i];
}

// Never returns null, so the result can go straight to a drawing call, as DrawRotateMessage does.
// The range test comes first because the later tests index the array.
const char16_t* SystemMessages::get(int index) {
    if (index < 0 || index >= kCount || g_slots[index] == nullptr || g_slots[index][0] == u'\0')
        return u"NULL";
    return g_slots[index];
}

// Compares the characters, not the pointer, since equal literals need not share an address.
const char16_t* linkQuestionText() {
    const char16_t* text = SystemMessages::get(SystemMessages::kConnectQuestion);
    if (std::u16string_view(text) == u"NULL") return u"Do you want to connect to the Internet?";
    return text;
}
