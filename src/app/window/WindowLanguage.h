// The toolkit's own words (file dialogs' buttons and labels) in the program's language.
#pragma once

class QCoreApplication;
class QTranslator;

namespace oravi {

// With Traditional Chinese selected, installs the toolkit's zh_TW translation (owned by
// `application`) and returns it; nullptr when English is selected (the toolkit's own language) or
// the translation is not installed on this machine.
QTranslator* installToolkitTranslation(QCoreApplication& application);

}  // namespace oravi
