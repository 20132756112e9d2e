/*
 * Maps between language values, two-letter codes and language names through one constant table. A
 * language value is itself a row number, so getting its code or names is a plain index, while
 * getting from a code to its value is a search through the rows. Free text and the Windows locale
 * name are first cut down to a two-letter code and then take that same search. Codes are compared
 * exactly and the table holds them in lower case, so a caller with text of mixed case has to lower
 * it first, as GetSystemLanguage does.
 */
#include "Varn.Languages.h"
#include <algorithm>
#include <windows.h>
#include "Strings.h"

namespace Varn::Languages {

namespace {

// The position of a row carries meaning: LanguageInfo indexes with the numeric value of a
// TLanguageISO639, and LanguageCodeToLanguage casts the row number back to one. The rows must
// therefore keep the order of that enumeration, which is not alphabetical: Spanish is row 130 and
// English row 178. Inserting, removing or moving a row would give the languages behind it the
// wrong codes and names. Each row holds the code, the English name and the native name, and the
// number behind it is its index.
const TLanguageInfo Table[LanguageCount] = {
    {{L'x', L'x'}, L"No Language", L"No Language"}, // 0
    {{L'a', L'a'}, L"Afar", L""}, // 1
    {{L'a', L'f'}, L"Afrikaans", L"Afrikaans"}, // 2
    {{L'a', L'k'}, L"Akan", L""}, // 3
    {{L'a', L'n'}, L"Aragonese", L""}, // 4
    {{L'a', L's'}, L"Assamese", L""}, // 5
    {{L'a', L'v'}, L"Avaric", L""}, // 6
    {{L'a', L'e'}, L"Avestan", L""}, // 7
    {{L'a', L'y'}, L"Aymara", L""}, // 8
    {{L'a', L'z'}, L"Azerbaijani", L"Azərbaycan"}, // 9
    {{L'b', L'a'}, L"Bashkir", L""}, // 10
    {{L'b', L'm'}, L"Bambara", L"Bamanankan"}, // 11
    {{L'b', L'i'}, L"Bislama", L""}, // 12
    {{L'b', L'o'}, L"Tibetan", L""}, // 13
    {{L'b', L'r'}, L"Breton", L""}, // 14
    {{L'c', L'a'}, L"Catalan", L"Català"}, // 15
    {{L'c', L's'}, L"Czech", L"Český"}, // 16
    {{L'c', L'e'}, L"Chechen", L""}, // 17
    {{L'c', L'u'}, L"Church Slavic", L""}, // 18
    {{L'c', L'v'}, L"Chuvash", L""}, // 19
    {{L'k', L'w'}, L"Cornish", L""}, // 20
    {{L'c', L'o'}, L"Corsican", L""}, // 21
    {{L'c', L'r'}, L"Cree", L""}, // 22
    {{L'c', L'y'}, L"Welsh", L"Cymraeg"}, // 23
    {{L'd', L'a'}, L"Danish", L"Dansk"}, // 24
    {{L'd', L'e'}, L"German", L"Deutsch"}, // 25
    {{L'd', L'v'}, L"Divehi", L""}, // 26
    {{L'd', L'z'}, L"Dzongkha", L""}, // 27
    {{L'e', L'o'}, L"Esperanto", L"Esperanto"}, // 28
    {{L'e', L't'}, L"Estonian", L"Eesti"}, // 29
    {{L'e', L'u'}, L"Basque", L"euskera"}, // 30
    {{L'f', L'o'}, L"Faroese", L""}, // 31
    {{L'f', L'j'}, L"Fijian", L""}, // 32
    {{L'f', L'i'}, L"Finnish", L"suomi"}, // 33
    {{L'f', L'r'}, L"French", L"Français"}, // 34
    {{L'f', L'y'}, L"Western Frisian", L""}, // 35
    {{L'f', L'f'}, L"Fulah", L"Fulfulde"}, // 36
    {{L'g', L'd'}, L"Scottish Gaelic", L""}, // 37
    {{L'g', L'a'}, L"Irish", L"Gaeilge"}, // 38
    {{L'g', L'l'}, L"Galician", L"Galego"}, // 39
    {{L'g', L'v'}, L"Manx", L""}, // 40
    {{L'g', L'n'}, L"Guarani", L""}, // 41
    {{L'g', L'u'}, L"Gujarati", L""}, // 42
    {{L'h', L't'}, L"Haitian Creole", L""}, // 43
    {{L'h', L'a'}, L"Hausa", L"Hausa"}, // 44
    {{L's', L'h'}, L"Serbo-Croatian", L""}, // 45
    {{L'h', L'z'}, L"Herero", L""}, // 46
    {{L'h', L'o'}, L"Hiri Motu", L""}, // 47
    {{L'h', L'r'}, L"Croatian", L"Hrvatski"}, // 48
    {{L'h', L'u'}, L"Hungarian", L"Magyar"}, // 49
    {{L'i', L'g'}, L"Igbo", L""}, // 50
    {{L'i', L'o'}, L"Ido", L""}, // 51
    {{L'i', L'i'}, L"Sichuan Yi", L""}, // 52
    {{L'i', L'u'}, L"Inuktitut", L""}, // 53
    {{L'i', L'e'}, L"Interlingue", L""}, // 54
    {{L'i', L'a'}, L"Interlingua", L""}, // 55
    {{L'i', L'd'}, L"Indonesian", L"Bahasa indonesia"}, // 56
    {{L'i', L'k'}, L"Inupiaq", L""}, // 57
    {{L'i', L's'}, L"Icelandic", L"Íslenska"}, // 58
    {{L'i', L't'}, L"Italian", L"Italiano"}, // 59
    {{L'j', L'v'}, L"Javanese", L""}, // 60
    {{L'j', L'a'}, L"Japanese", L"日本語"}, // 61
    {{L'k', L'l'}, L"Kalaallisut", L""}, // 62
    {{L'k', L'n'}, L"Kannada", L"ಕನ್ನಡ"}, // 63
    {{L'k', L's'}, L"Kashmiri", L""}, // 64
    {{L'k', L'r'}, L"Kanuri", L""}, // 65
    {{L'k', L'k'}, L"Kazakh", L"қазақ"}, // 66
    {{L'k', L'm'}, L"Khmer", L""}, // 67
    {{L'k', L'i'}, L"Kikuyu", L""}, // 68
    {{L'r', L'w'}, L"Kinyarwanda", L"Kinyarwanda"}, // 69
    {{L'k', L'y'}, L"Kirghiz", L"Кыргызча"}, // 70
    {{L'k', L'v'}, L"Komi", L""}, // 71
    {{L'k', L'g'}, L"Kongo", L""}, // 72
    {{L'k', L'o'}, L"Korean", L"한국어/조선말"}, // 73
    {{L'k', L'j'}, L"Kuanyama", L""}, // 74
    {{L'k', L'u'}, L"Kurdish", L""}, // 75
    {{L'l', L'o'}, L"Lao", L""}, // 76
    {{L'l', L'a'}, L"Latin", L"Latin"}, // 77
    {{L'l', L'v'}, L"Latvian", L"Latviešu"}, // 78
    {{L'l', L'i'}, L"Limburgish", L""}, // 79
    {{L'l', L'n'}, L"Lingala", L""}, // 80
    {{L'l', L't'}, L"Lithuanian", L"Lietuvių"}, // 81
    {{L'l', L'b'}, L"Luxembourgish", L""}, // 82
    {{L'l', L'u'}, L"Luba-Katanga", L""}, // 83
    {{L'l', L'g'}, L"Ganda", L""}, // 84
    {{L'm', L'h'}, L"Marshallese", L""}, // 85
    {{L'm', L'l'}, L"Malayalam", L""}, // 86
    {{L'm', L'r'}, L"Marathi", L""}, // 87
    {{L'm', L'g'}, L"Malagasy", L""}, // 88
    {{L'm', L't'}, L"Maltese", L"Malti"}, // 89
    {{L'm', L'o'}, L"Moldavian", L""}, // 90
    {{L'm', L'n'}, L"Mongolian", L""}, // 91
    {{L'm', L'i'}, L"Maori", L""}, // 92
    {{L'm', L's'}, L"Malay", L"Bahasa melayu"}, // 93
    {{L'm', L'y'}, L"Burmese", L""}, // 94
    {{L'n', L'a'}, L"Nauru", L""}, // 95
    {{L'n', L'v'}, L"Navajo", L""}, // 96
    {{L'n', L'r'}, L"South Ndebele", L""}, // 97
    {{L'n', L'd'}, L"North Ndebele", L""}, // 98
    {{L'n', L'g'}, L"Ndonga", L""}, // 99
    {{L'n', L'e'}, L"Nepali", L""}, // 100
    {{L'n', L'l'}, L"Dutch", L"Nederlands"}, // 101
    {{L'n', L'n'}, L"Norwegian Nynorsk", L""}, // 102
    {{L'n', L'b'}, L"Norwegian Bokmål", L"Bokmål"}, // 103
    {{L'n', L'o'}, L"Norwegian", L"Norsk"}, // 104
    {{L'n', L'y'}, L"Chichewa", L""}, // 105
    {{L'o', L'c'}, L"Occitan", L""}, // 106
    {{L'o', L'j'}, L"Ojibwa", L""}, // 107
    {{L'o', L'r'}, L"Oriya", L""}, // 108
    {{L'o', L'm'}, L"Oromo", L""}, // 109
    {{L'o', L's'}, L"Ossetian", L""}, // 110
    {{L'p', L'i'}, L"Pali", L""}, // 111
    {{L'p', L'l'}, L"Polish", L"Polski"}, // 112
    {{L'p', L't'}, L"Portuguese", L"Português"}, // 113
    {{L'q', L'u'}, L"Quechua", L""}, // 114
    {{L'r', L'm'}, L"Romansh", L""}, // 115
    {{L'r', L'o'}, L"Romanian", L"Română"}, // 116
    {{L'r', L'n'}, L"Kirundi", L"Kirundi"}, // 117
    {{L'r', L'u'}, L"Russian", L"Pусский"}, // 118
    {{L's', L'g'}, L"Sango", L""}, // 119
    {{L's', L'a'}, L"Sanskrit", L""}, // 120
    {{L's', L'i'}, L"Sinhala", L"සිංහල"}, // 121
    {{L's', L'k'}, L"Slovak", L"Slovenčina"}, // 122
    {{L's', L'l'}, L"Slovenian", L"Slovenščina"}, // 123
    {{L's', L'e'}, L"Northern Sami", L""}, // 124
    {{L's', L'm'}, L"Samoan", L""}, // 125
    {{L's', L'n'}, L"Shona", L""}, // 126
    {{L's', L'd'}, L"Sindhi", L""}, // 127
    {{L's', L'o'}, L"Somali", L"Somali"}, // 128
    {{L's', L't'}, L"Southern Sotho", L""}, // 129
    {{L'e', L's'}, L"Spanish", L"Español"}, // 130
    {{L's', L'q'}, L"Albanian", L"shqip"}, // 131
    {{L's', L'c'}, L"Sardinian", L""}, // 132
    {{L's', L'r'}, L"Serbian", L"Srpski"}, // 133
    {{L's', L's'}, L"Swati", L""}, // 134
    {{L's', L'u'}, L"Sundanese", L""}, // 135
    {{L's', L'w'}, L"Swahili", L"Kiswahili"}, // 136
    {{L's', L'v'}, L"Swedish", L"svenska"}, // 137
    {{L't', L'y'}, L"Tahitian", L""}, // 138
    {{L't', L'a'}, L"Tamil", L"தமிழ்"}, // 139
    {{L't', L't'}, L"Tatar", L""}, // 140
    {{L't', L'e'}, L"Telugu", L"తెలుగు"}, // 141
    {{L't', L'g'}, L"Tajik", L""}, // 142
    {{L't', L'l'}, L"Tagalog", L""}, // 143
    {{L't', L'h'}, L"Thai", L"ภาษาไทย"}, // 144
    {{L't', L'i'}, L"Tigrinya", L""}, // 145
    {{L't', L'o'}, L"Tongan", L""}, // 146
    {{L't', L'n'}, L"Tswana", L""}, // 147
    {{L't', L's'}, L"Tsonga", L""}, // 148
    {{L't', L'k'}, L"Turkmen", L""}, // 149
    {{L't', L'r'}, L"Turkish", L"Türkçe"}, // 150
    {{L't', L'w'}, L"Twi", L""}, // 151
    {{L'u', L'g'}, L"Uyghur", L""}, // 152
    {{L'u', L'k'}, L"Ukrainian", L"Український"}, // 153
    {{L'u', L'r'}, L"Urdu", L"اردو"}, // 154
    {{L'u', L'z'}, L"Uzbek", L"ozbek"}, // 155
    {{L'v', L'e'}, L"Venda", L""}, // 156
    {{L'v', L'i'}, L"Vietnamese", L"Tiếng Việt"}, // 157
    {{L'v', L'o'}, L"Volapük", L""}, // 158
    {{L'w', L'a'}, L"Walloon", L""}, // 159
    {{L'w', L'o'}, L"Wolof", L"Wolof"}, // 160
    {{L'x', L'h'}, L"Xhosa", L""}, // 161
    {{L'y', L'i'}, L"Yiddish", L""}, // 162
    {{L'z', L'a'}, L"Zhuang", L""}, // 163
    {{L'z', L'u'}, L"Zulu", L"isiZulu"}, // 164
    {{L'a', L'b'}, L"Abkhazian", L""}, // 165
    {{L'z', L'h'}, L"Mandarin", L"普通话"}, // 166
    {{L'p', L's'}, L"Pashto", L"پښتو"}, // 167
    {{L'a', L'm'}, L"Amharic", L""}, // 168
    {{L'a', L'r'}, L"Arabic", L"العربية"}, // 169
    {{L'b', L'g'}, L"Bulgarian", L"български език"}, // 170
    {{L'c', L'n'}, L"Cantonese", L"广州话 / 廣州話"}, // 171
    {{L'm', L'k'}, L"Macedonian", L""}, // 172
    {{L'e', L'l'}, L"Greek", L"ελληνικά"}, // 173
    {{L'f', L'a'}, L"Persian", L"فارسی"}, // 174
    {{L'h', L'e'}, L"Hebrew", L"עִבְרִית"}, // 175
    {{L'h', L'i'}, L"Hindi", L"हिन्दी"}, // 176
    {{L'h', L'y'}, L"Armenian", L""}, // 177
    {{L'e', L'n'}, L"English", L"English"}, // 178
    {{L'e', L'e'}, L"Ewe", L"Èʋegbe"}, // 179
    {{L'k', L'a'}, L"Georgian", L"ქართული"}, // 180
    {{L'p', L'a'}, L"Punjabi", L"ਪੰਜਾਬੀ"}, // 181
    {{L'b', L'n'}, L"Bengali", L"বাংলা"}, // 182
    {{L'b', L's'}, L"Bosnian", L"Bosanski"}, // 183
    {{L'c', L'h'}, L"Chamorro", L"Finu' Chamorro"}, // 184
    {{L'b', L'e'}, L"Belarusian", L"беларуская мова"}, // 185
    {{L'y', L'o'}, L"Yoruba", L"Èdè Yorùbá"}, // 186
};

} // namespace

// Gives a reference into the table instead of a copy, so it costs one index and the caller has
// nothing to free. Every value gets a row, which spares the functions built on it a range check of
// their own.
const TLanguageInfo& LanguageInfo(TLanguageISO639 language) noexcept
{
    // Converted to an unsigned type first, so that one comparison covers both ends: a negative
    // value would become a huge index. Value 25 gives the German row, while 500 is out of range
    // and gives row 0 with the code xx.
    const size_t index = size_t(language);
    return Table[index < LanguageCount ? index : 0];
}

// A value out of range gives xx, the code of row 0.
ISO639_LanguageCode LanguageCode(TLanguageISO639 language) noexcept { return LanguageInfo(language).Code; }

// Value 25 gives "de". The zip reader builds its entry names from this text, so changing a code in
// the table also changes which archive entries are looked for.
std::wstring LanguageCodeText(TLanguageISO639 language)
{
    const auto code = LanguageCode(language);
    // Built from the two ends of the code and not as a C string, because the code is a pair of
    // characters with no terminator to stop at.
    return std::wstring(code.begin(), code.end());
}

// Both name functions return a string of the caller's own. A value out of range gives "No
// Language" in either, taken from row 0.
std::wstring LanguageNativeName(TLanguageISO639 language) { return LanguageInfo(language).NativeName; }
std::wstring LanguageEnglishName(TLanguageISO639 language) { return LanguageInfo(language).EnglishName; }

// Takes the first two characters as they are, without changing case or checking that they are
// letters. "de" and "de-AT" both give d and e; "d" gives d and a null character; an empty text
// gives two nulls. The filled rows all have two letters, so such short codes match none of them.
ISO639_LanguageCode TextToLanguageCode(const std::wstring& text) noexcept
{
    // Each size test guards its own index, so texts of no or one character are never read past
    // their end.
    return {text.size() > 0 ? text[0] : L'\0', text.size() > 1 ? text[1] : L'\0'};
}

// The reverse of LanguageCode. The rows are not sorted by code, so they are tried one after
// another: d and e match at row 25, which is returned as the value 25. The cost is at most one
// pass over a small table, and nothing is allocated.
TLanguageISO639 LanguageCodeToLanguage(ISO639_LanguageCode code) noexcept
{
    for (size_t i = 0; i < LanguageCount; ++i)
        if (Table[i].Code == code) return TLanguageISO639(i);
    // Reached for a code in upper case, one that is incomplete or one without a row. Callers test
    // for ISO_xx to tell an unknown language from a known one.
    return TLanguageISO639::ISO_xx;
}

// Keeps the order of the codes, and keeps duplicates too; GetLanguages of the zip reader removes
// those before it calls. The result can be shorter than the input, so positions in the two lists
// need not agree: the codes de, qq and en give the values 25 and 178.
std::vector<TLanguageISO639> LanguageCodesToLanguages(const std::vector<ISO639_LanguageCode>& codes)
{
    std::vector<TLanguageISO639> out;
    for (const auto& code : codes) {
        const TLanguageISO639 language = LanguageCodeToLanguage(code);
        // An unknown code is skipped without an error, so one odd entry does not spoil the whole
        // list.
        if (language != TLanguageISO639::ISO_xx) out.push_back(language);
    }
    return out;
}

// The language of the current user's Windows locale, from the first two letters of its name; the
// region is ignored. For "de-DE" the call reports 6 characters with the terminator, min(5, 2)
// keeps "de", and the search gives row 25. ISO_xx comes back when Windows gives no name or the
// code has no row.
TLanguageISO639 GetSystemLanguage()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // Zero means that the call failed. Going on would make length - 1 negative, which turns into a
    // huge count as a size_t.
    if (length <= 0) return TLanguageISO639::ISO_xx;
    // The length counts the terminator; a name of one letter stays one letter.
    const std::wstring prefix(name, size_t(std::min(length - 1, 2)));
    // Lowered first because the search compares exactly against lower-case codes.
    return LanguageCodeToLanguage(TextToLanguageCode(Platform::AsciiLower(prefix)));
}

} // namespace Varn::Languages
