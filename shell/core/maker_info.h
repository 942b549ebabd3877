#pragma once

namespace lks::shell {

// The maker's contact details, shown on the About box and the contact form.
inline constexpr char kMakerName[] = "Bramblewood Software";
inline constexpr char kSupportEmail[] = "support@bramblewood-software.example";
inline constexpr char kWebSite[] = "https://www.bramblewood-software.example/faq";
inline constexpr char kWebSiteShort[] = "www.bramblewood-software.example";
inline constexpr char kVoicePhone[] = "+1 555 0100";
inline constexpr char kFaxPhone[] = "+1 555 0101";
inline constexpr char kPostalAddress[] = "Bramblewood Software\n100 Orchard Lane\nSpringfield";

}  // namespace lks::shell
