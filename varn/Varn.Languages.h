// The languages the localization subsystem names: the TLanguageISO639 enumeration with fixed
// ordinals, its constant table of two-letter codes, English and native names, the conversions
// between text, codes and members, and the language of the current user.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Languages {

// Two UTF-16 characters compared as a pair. A missing character is 0, so a code built from a
// text shorter than two characters names no language.
using ISO639_LanguageCode = std::array<wchar_t, 2>;

// The ordinals are part of the program's interface (stored and compared as numbers): never
// reorder. ISO_xx (0) means "no language". cn (Cantonese) is the one code outside ISO 639-1.
enum class TLanguageISO639 : uint8_t {
    ISO_xx, ISO_aa, ISO_af, ISO_ak, ISO_an, ISO_as, ISO_av, ISO_ae, ISO_ay, ISO_az, ISO_ba, ISO_bm,
    ISO_bi, ISO_bo, ISO_br, ISO_ca, ISO_cs, ISO_ce, ISO_cu, ISO_cv, ISO_kw, ISO_co, ISO_cr, ISO_cy,
    ISO_da, ISO_de, ISO_dv, ISO_dz, ISO_eo, ISO_et, ISO_eu, ISO_fo, ISO_fj, ISO_fi, ISO_fr, ISO_fy,
    ISO_ff, ISO_gd, ISO_ga, ISO_gl, ISO_gv, ISO_gn, ISO_gu, ISO_ht, ISO_ha, ISO_sh, ISO_hz, ISO_ho,
    ISO_hr, ISO_hu, ISO_ig, ISO_io, ISO_ii, ISO_iu, ISO_ie, ISO_ia, ISO_id, ISO_ik, ISO_is, ISO_it,
    ISO_jv, ISO_ja, ISO_kl, ISO_kn, ISO_ks, ISO_kr, ISO_kk, ISO_km, ISO_ki, ISO_rw, ISO_ky, ISO_kv,
    ISO_kg, ISO_ko, ISO_kj, ISO_ku, ISO_lo, ISO_la, ISO_lv, ISO_li, ISO_ln, ISO_lt, ISO_lb, ISO_lu,
    ISO_lg, ISO_mh, ISO_ml, ISO_mr, ISO_mg, ISO_mt, ISO_mo, ISO_mn, ISO_mi, ISO_ms, ISO_my, ISO_na,
    ISO_nv, ISO_nr, ISO_nd, ISO_ng, ISO_ne, ISO_nl, ISO_nn, ISO_nb, ISO_no, ISO_ny, ISO_oc, ISO_oj,
    ISO_or, ISO_om, ISO_os, ISO_pi, ISO_pl, ISO_pt, ISO_qu, ISO_rm, ISO_ro, ISO_rn, ISO_ru, ISO_sg,
    ISO_sa, ISO_si, ISO_sk, ISO_sl, ISO_se, ISO_sm, ISO_sn, ISO_sd, ISO_so, ISO_st, ISO_es, ISO_sq,
    ISO_sc, ISO_sr, ISO_ss, ISO_su, ISO_sw, ISO_sv, ISO_ty, ISO_ta, ISO_tt, ISO_te, ISO_tg, ISO_tl,
    ISO_th, ISO_ti, ISO_to, ISO_tn, ISO_ts, ISO_tk, ISO_tr, ISO_tw, ISO_ug, ISO_uk, ISO_ur, ISO_uz,
    ISO_ve, ISO_vi, ISO_vo, ISO_wa, ISO_wo, ISO_xh, ISO_yi, ISO_za, ISO_zu, ISO_ab, ISO_zh, ISO_ps,
    ISO_am, ISO_ar, ISO_bg, ISO_cn, ISO_mk, ISO_el, ISO_fa, ISO_he, ISO_hi, ISO_hy, ISO_en, ISO_ee,
    ISO_ka, ISO_pa, ISO_bn, ISO_bs, ISO_ch, ISO_be, ISO_yo
};

constexpr size_t LanguageCount = 187;

struct TLanguageInfo {
    ISO639_LanguageCode Code;
    const wchar_t* EnglishName;
    const wchar_t* NativeName;   // empty when the table has no native name
};

// The table row of a member; an ordinal outside the enumeration gives the row of ISO_xx.
const TLanguageInfo& LanguageInfo(TLanguageISO639 language) noexcept;
ISO639_LanguageCode LanguageCode(TLanguageISO639 language) noexcept;
// The code as text, for example L"de": used for package entry names and the --language option.
std::wstring LanguageCodeText(TLanguageISO639 language);
std::wstring LanguageNativeName(TLanguageISO639 language);
std::wstring LanguageEnglishName(TLanguageISO639 language);

// The first two characters of text, as they are.
ISO639_LanguageCode TextToLanguageCode(const std::wstring& text) noexcept;
// The member whose code equals code exactly (case-sensitive), or ISO_xx.
TLanguageISO639 LanguageCodeToLanguage(ISO639_LanguageCode code) noexcept;
// Each code converted, in order, without those that name no language (repeats are kept).
std::vector<TLanguageISO639> LanguageCodesToLanguages(const std::vector<ISO639_LanguageCode>& codes);
// The language of the user's default locale, or ISO_xx.
TLanguageISO639 GetSystemLanguage();

} // namespace Varn::Languages
