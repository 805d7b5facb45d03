/*
 * Converts the built-in roff manual into HTML for a text browser. manualHTML splits the source
 * into lines and skips comment lines. Text lines go through inlineText, and each dot-line is
 * dispatched by macro name to a Writer call. Writer holds the open-block state (paragraph,
 * definition list, pending term, description, no-fill block, blockquote depth) and closes blocks
 * as new ones open; finish closes what is left. inlineText resolves escapes and font changes and
 * escapes HTML specials, and arguments splits a macro's arguments with quotes honoured.
 */
#include "app/window/ManualPage.h"

#include <QStringList>

namespace oravi {

extern const char* const manualPageSource;  // made by the build from docs/velmora.1

// fromUtf8 on a const char* reads up to the first NUL, so the built-in text is taken whole as
// UTF-8.
QString manualSource() { return QString::fromUtf8(manualPageSource); }

namespace {

// Only the three characters that HTML markup would read are replaced; everything else, quotes
// included, passes through as itself.
QString escaped(QChar c) {
    if (c == '<') return "&lt;";
    if (c == '>') return "&gt;";
    if (c == '&') return "&amp;";
    return c;
}

// One line of text with its escapes resolved. A font change opens a tag that the next change or
// the end of the text closes.
QString inlineText(const QString& text) {
    QString out;
    QString open;  // "b", "i" or empty
    // Closes the open tag, if any, before opening the new one, so tags never overlap; an empty
    // font (\fR, \fP or any unknown letter) only closes.
    const auto setFont = [&](const QString& font) {
        if (!open.isEmpty()) out += "</" + open + ">";
        open = font;
        if (!open.isEmpty()) out += "<" + open + ">";
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end of the line is copied as text rather than read past the
        // end.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += escaped(text[i]);
            continue;
        }
        // i now points at the escape letter; each branch below advances i past whatever the escape
        // consumes, and the loop's ++i moves on.
        const QChar next = text[++i];
        // \fB opens bold, \fI italic, any other font letter closes the open tag; a \f at the end
        // of the line falls to the final else and is shown as written.
        if (next == 'f' && i + 1 < text.size()) {
            const QChar font = text[++i];
            setFont(font == 'B' ? "b" : font == 'I' ? "i" : QString());
        } else if (next == '(' && i + 2 < text.size()) {
            const auto name = text.mid(i + 1, 2);
            i += 2;
            // The named characters the manual uses are mapped to single characters; any other
            // two-letter name is copied back as written.
            if (name == "bu")
                out += QChar(0x2022);
            else if (name == "em")
                out += QChar(0x2014);
            else if (name == "en")
                out += QChar(0x2013);
            else if (name == "co")
                out += QChar(0x00A9);
            else if (name == "lq")
                out += QChar(0x201C);
            else if (name == "rq")
                out += QChar(0x201D);
            else if (name == "->")
                out += QChar(0x2192);
            else
                out += "\\(" + name;
        } else if (next == '-') {
            // \- is the roff minus sign; here it becomes a plain hyphen.
            out += '-';
        } else if (next == 'e' || next == '\\') {
            // \e and a doubled backslash both print one backslash.
            out += '\\';
        } else if (next == ' ' || next == '~') {
            // A no-break space for an escaped space and \~, so the words on either side stay
            // together.
            out += QChar(0x00A0);
        } else if (next == '|' || next == '^' || next == '&' || next == ')') {
            // Spacing hints and zero-width marks: nothing to draw.
        } else {
            // Any other escape is shown as its two characters, HTML-escaped, so unsupported roff
            // stays visible rather than lost.
            out += escaped('\\') + escaped(next);
        }
    }
    // Closes a font left open at the end of the line, so no tag leaks into the next line's HTML; a
    // font change therefore never carries across lines.
    setFont({});
    return out;
}

// A macro's arguments: split at spaces, a double-quoted argument kept whole ("" is a quote in it).
QStringList arguments(const QString& text) {
    QStringList list;
    QString current;
    bool quoted = false;
    // Records that a quoted argument was begun, so "" alone still yields an empty argument.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote adds one literal quote and skips the second; a single
            // quote ends the quoting but not the argument, so text right after it joins the same
            // argument.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ' ' || c == '\t') {
            // Runs of blanks make no empty arguments: a word is pushed only if it has text or was
            // quoted. Example: B, two spaces, "a b", two spaces, "" gives B, a b and an empty
            // string.
            if (any || !current.isEmpty()) list << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // The last argument has no blank after it, so it is pushed here under the same rule.
    if (any || !current.isEmpty()) list << current;
    return list;
}

// Escapes are resolved first and the whole run is then wrapped; inlineText has already closed any
// inner font, so the outer tag closes last.
QString inFont(QChar font, const QString& text) {
    const auto html = inlineText(text);
    if (font == 'B') return "<b>" + html + "</b>";
    if (font == 'I') return "<i>" + html + "</i>";
    return html;
}

// Accumulates HTML in html and tracks open blocks so each opening gets its close. A tagged item
// goes through three stages: term_ means the next text line is the term, inDescription_ means
// later lines belong to the description, and descriptionStarted_ records whether its <dd> has been
// written. Indents nest as blockquotes counted by indents_.
class Writer {
public:
    QString html;

    // The order of tests sets precedence: in a no-fill block every line goes out verbatim with its
    // newline, even right after .TP; otherwise a pending term takes the line whole.
    void text(const QString& line) {
        if (preformatted_) {
            html += line + "\n";
            return;
        }
        if (term_) {
            html += "<dt>" + line + "</dt>";
            term_ = false;
            return;
        }
        // Plain text opens a paragraph unless it belongs to a description, where the first line
        // opens the <dd> instead; later lines join whatever is open.
        if (!inParagraph_ && !inDescription_) {
            html += "<p>";
            inParagraph_ = true;
        } else if (inDescription_ && !descriptionStarted_) {
            html += "<dd>";
            descriptionStarted_ = true;
        }
        html += line + "\n";
    }
    void lineBreak() {
        // In a no-fill block the lines keep their breaks already, so .br and .sp add nothing
        // there; elsewhere .sp gives a single break, not a blank line.
        if (!preformatted_) html += "<br>";
    }
    void heading(const QString& tag, const QString& title) {
        // A heading ends any paragraph, list and no-fill block, but not indentation, which only
        // .RE or finish closes.
        closeBlocks();
        html += "<" + tag + ">" + title + "</" + tag + ">";
    }
    void paragraph() {
        // Ends the paragraph and any tagged list, so the next text line opens a fresh <p>.
        closeParagraph();
        closeList();
    }
    void tagged() {
        closeParagraph();
        // Opens the definition list on the first .TP of a run and ends the previous item's
        // description, so consecutive items share one <dl>; the next text line becomes the term.
        if (!inList_) {
            html += "<dl>";
            inList_ = true;
        }
        closeDescription();
        term_ = true;
        inDescription_ = true;
    }
    void anotherTerm() { term_ = true; }
    void indent() {
        closeParagraph();
        html += "<blockquote>";
        ++indents_;
    }
    void outdent() {
        // An unmatched .RE is ignored, so indents_ never goes below zero and no stray
        // </blockquote> is written.
        if (indents_ == 0) return;
        closeParagraph();
        html += "</blockquote>";
        --indents_;
    }
    void noFill(bool on) {
        // Repeated .nf or .fi change nothing; opening <pre> ends a paragraph first but leaves a
        // list open.
        if (on == preformatted_) return;
        if (on) closeParagraph();
        html += on ? "<pre>" : "</pre>";
        preformatted_ = on;
    }
    void finish() {
        // Closes from the inside out: the no-fill block, then paragraph and list, then each
        // blockquote still open from .RS without .RE.
        noFill(false);
        closeBlocks();
        while (indents_ > 0) outdent();
    }

private:
    void closeParagraph() {
        if (inParagraph_) html += "</p>";
        inParagraph_ = false;
    }
    void closeDescription() {
        // Writes </dd> only if one was opened and clears both description flags; tagged sets
        // inDescription_ again right after.
        if (descriptionStarted_) html += "</dd>";
        descriptionStarted_ = false;
        inDescription_ = false;
    }
    void closeList() {
        // Also drops a pending term, so a .TP with no text line after it leaves no state behind.
        closeDescription();
        if (inList_) html += "</dl>";
        inList_ = false;
        term_ = false;
    }
    void closeBlocks() {
        noFill(false);
        closeParagraph();
        closeList();
    }

    bool inParagraph_ = false;
    bool inList_ = false;
    bool term_ = false;
    bool inDescription_ = false;
    bool descriptionStarted_ = false;
    bool preformatted_ = false;
    int indents_ = 0;
};

}  // namespace

QString manualHTML(const QString& roff) {
    Writer out;
    for (auto line : roff.split('\n')) {
        // Strips the carriage return of CRLF line endings, so it reaches neither the macro name
        // nor the text.
        if (line.endsWith('\r')) line.chop(1);
        // Roff comment lines and a lone dot, an empty request, produce nothing.
        if (line.startsWith(".\\\"") || line.startsWith("'\\\"") || line == ".") continue;  // comments
        if (!line.startsWith('.')) {
            out.text(inlineText(line));
            continue;
        }
        const auto space = line.indexOf(' ');
        // The macro is the text between the dot and the first space; the rest is split into
        // arguments. Example: ".SH SEE ALSO" gives SH with arguments SEE and ALSO, joined back
        // with one space for the heading.
        const auto macro = line.mid(1, space < 0 ? -1 : space - 1);
        const auto rest = space < 0 ? QString() : line.mid(space + 1);
        const auto args = arguments(rest);
        if (macro == "TH") {
            // Example: ".TH VELMORA 1" gives the heading velmora(1); a missing argument reads as
            // empty.
            const auto name = args.value(0).toLower();
            out.heading("h1", inlineText(name) + "(" + inlineText(args.value(1)) + ")");
        } else if (macro == "SH") {
            out.heading("h2", inlineText(args.join(' ')));
        } else if (macro == "SS") {
            out.heading("h3", inlineText(args.join(' ')));
        } else if (macro == "PP" || macro == "P" || macro == "LP") {
            out.paragraph();
        } else if (macro == "TP") {
            out.tagged();
        } else if (macro == "TQ") {
            out.anotherTerm();
        } else if (macro == "IP") {
            // The .IP tag is on the macro line itself, so it is sent at once as the term and the
            // lines after it fill the description.
            out.tagged();
            out.text(inlineText(args.value(0)));
        } else if (macro == "RS") {
            out.indent();
        } else if (macro == "RE") {
            out.outdent();
        } else if (macro == "nf" || macro == "EX") {
            out.noFill(true);
        } else if (macro == "fi" || macro == "EE") {
            out.noFill(false);
        } else if (macro == "br" || macro == "sp") {
            out.lineBreak();
        } else if (macro == "B" || macro == "I") {
            // Here macro[0] is B or I, the font inFont wraps the joined arguments in.
            out.text(inFont(macro[0], args.join(' ')));
        } else if (macro.size() == 2 && QString("BIR").contains(macro[0]) &&
                   QString("BIR").contains(macro[1])) {
            // Alternating fonts: the arguments follow each other without spaces.
            QString joined;
            for (qsizetype i = 0; i < args.size(); ++i)
                joined += inFont(macro[static_cast<int>(i % 2)], args[i]);
            out.text(joined);
        } else {
            // Any other request is shown as its whole line, dot included, so an unsupported macro
            // stays visible.
            out.text(inlineText(line));
        }
    }
    out.finish();
    return "<html><body>" + out.html + "</body></html>";
}

}  // namespace oravi
