// Keeps one language for the current thread while a Hold lives. Checking a whole show or drawing a
// window resolves thousands of texts, and each would ask the settings store again (a fresh store
// is read anew on every call, so a change is never missed); under a Hold the language is asked
// once, and every text of that piece of work comes out in the same language.
#pragma once

namespace oravi::ShowLanguage {

class Hold {
public:
    // Fixes the language current now; a Hold inside another keeps the outer one's.
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    bool outermost_;
};

}  // namespace oravi::ShowLanguage
