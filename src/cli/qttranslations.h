#pragma once

// Installs Qt's own translations in Italian, the language of the whole
// interface, whatever the system's locale: the standard buttons, the
// context menus of text fields and the command line's help. Needs an
// application object. Returns false when Qt's Italian catalogue is not
// installed; Qt's texts then stay in English.
bool InstallQtTranslations();
