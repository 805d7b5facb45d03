// The manual page, read inside the window: the same roff source that is installed as velmora(1),
// built into the program and turned into HTML here, so the two never tell different stories.
#pragma once

#include <QString>

namespace oravi {

// The roff source of velmora(1) as built into the program.
QString manualSource();

// HTML for the parts of roff the manual uses: the man macros for headings, paragraphs, tagged and
// indented blocks, fonts, no-fill blocks and breaks, and the escapes for fonts, dashes and bullets.
// Anything else is shown as its text rather than dropped.
QString manualHTML(const QString& roff);

}  // namespace oravi
