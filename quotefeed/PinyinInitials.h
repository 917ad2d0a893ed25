#pragma once

// Pinyin initials of GBK security names, for the initials field of the code records.
class PinyinInitials
{
public:
    static constexpr int OUT_SIZE = 32;

    // Fills out with zeros, then writes one lower-case letter (or digit) per recognised
    // character of name, reading at most 32 bytes of it; n and l share the letter l.
    static void Of(const char* name, char out[OUT_SIZE]);

private:
    static char LetterOf(unsigned code, unsigned nextCode, int position);
    static char FullWidthLetter(unsigned code);
    static char SpecialReading(unsigned code, unsigned nextCode, int position);
    static char RangeLetter(unsigned code);
};
