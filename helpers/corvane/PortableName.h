// The one rule for every file and folder name the handoff makes up from a title, an entry id or a
// role: a handoff is usually carried on a USB stick, so each name must be one that NTFS, exFAT and
// FAT32 accept, and one this machine can also hold under a hidden working name beside it.
#pragma once

#include <set>
#include <string>

namespace corvane {

// `text` + `extension` made valid there, readable and never empty: characters those drives refuse
// are replaced (": " becomes " - "), control characters become spaces, leading and trailing spaces
// and trailing dots go, a name starting with a dot or left empty gets `fallback` in front, a
// reserved device name (CON, NUL, COM1, …) gets "_" after it. A name longer than the bound is cut
// at a character and marked with a short hash of the whole text, so two long titles that share
// their beginning still get different names.
std::string portableName(const std::string& text, const std::string& extension = "",
                         const std::string& fallback = "Show");

// Names for the entries of one folder: portable and distinct even where a drive ignores case
// ("Drums" and "drums" would be one file on all three); a later one that would clash gets " (2)", …
class PortableNames {
public:
    std::string take(const std::string& text, const std::string& extension = "",
                     const std::string& fallback = "Show");

private:
    std::set<std::string> taken_;  // folded to lower case
};

// The most UTF-8 bytes a name may have: well inside the 255 UTF-16 units of the three drives and
// the 255 bytes of this machine's file systems, leaving room for a hidden ".<name>.partial".
inline constexpr std::size_t portableNameBytes = 200;

}  // namespace corvane
