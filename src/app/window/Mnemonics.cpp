/*
 * Adds or strips the Qt access-key marker on menu texts, doubling the text's own ampersands so
 * each shows as one.
 */
#include "app/window/Mnemonics.h"

#include <QRegularExpression>

#include "base/Messages.h"

namespace oravi {

QString withMnemonic(const QString& text, char key) {
    auto escaped = text;
    escaped.replace("&", "&&");
    const auto letter = QChar::fromLatin1(key);
    if (ShowLanguage::english()) {
        // A capital first ("Save Worksheet &As…"), else the letter anywhere.
        auto at = escaped.indexOf(letter.toUpper(), 0, Qt::CaseSensitive);
        if (at < 0) at = escaped.indexOf(letter, 0, Qt::CaseInsensitive);
        if (at >= 0) return escaped.insert(at, '&');
    }
    // Otherwise, and always outside English, the upper-case key goes in parentheses, before a
    // trailing ellipsis if there is one.
    const QString marker = QStringLiteral("(&") + letter.toUpper() + QStringLiteral(")");
    if (escaped.endsWith(QChar(0x2026))) return escaped.insert(escaped.size() - 1, marker);
    return escaped + marker;
}

QString withoutMnemonic(const QString& text) {
    auto plain = text;
    // Removes the parenthesised marker, then single ampersands, keeping each doubled one as one by
    // a temporary 0xFFFF mark.
    plain.remove(QRegularExpression(R"(\(&[^&]\))"));
    plain.replace("&&", QChar(0xFFFF));
    plain.remove('&');
    plain.replace(QChar(0xFFFF), "&");
    return plain;
}

}  // namespace oravi
