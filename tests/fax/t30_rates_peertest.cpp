// Our DIS and DCS frames read by an independent T.30 decoder (spandsp's), one per speed: each
// names the rates we meant, never a code T.30 calls invalid or reserved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fax/fax_frames.h"
#include "fax/fax_modem_data.h"

#if LKS_HAVE_SPANDSP
#include <spandsp.h>
#endif

namespace lks::fax {
namespace {

#if LKS_HAVE_SPANDSP

std::string* decoded_text = nullptr;

void CollectLog(int, const char* text) {
    if (decoded_text != nullptr) *decoded_text += text;
}

// The decoder's account of a frame (address, control, FCF and information, no DLE ETX).
std::string Decode(const std::string& built) {
    std::string frame = built.substr(0, built.size() - 2);  // DLE ETX
    std::string text;
    decoded_text = &text;
    t30_state_t* t30 = t30_init(nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    logging_state_t* logging = t30_get_logging_state(t30);
    span_log_set_level(logging, SPAN_LOG_FLOW);
    span_log_set_message_handler(logging, CollectLog);
    t30_decode_dis_dtc_dcs(t30, reinterpret_cast<const std::uint8_t*>(frame.data()),
                           static_cast<int>(frame.size()));
    t30_free(t30);
    decoded_text = nullptr;
    return text;
}

// The decoder's line for the data signalling rate.
std::string RateLine(const std::string& decoded) {
    const auto at = decoded.find("data signalling rate");
    if (at == std::string::npos) return {};
    const auto start = decoded.find(": ", at);
    return decoded.substr(start + 2, decoded.find('\n', start) - start - 2);
}

struct RateCase {
    int speed_index;
    const char* dcs_rate;  // spandsp's words for the rate of our DCS
    const char* dis_rates;
};

class T30RatesPeerTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(T30RatesPeerTest, DcsAndDisCarryTheRateMeant) {
    const RateCase& c = GetParam();
    FaxModemData modem;
    modem.speed_index = c.speed_index;
    modem.scan_time_code = 5;
    const std::string dcs = Decode(BuildDcsFrame(modem));
    EXPECT_EQ(RateLine(dcs), c.dcs_rate) << dcs;
    const std::string dis = Decode(BuildDisFrame(c.speed_index));
    EXPECT_EQ(RateLine(dis), c.dis_rates) << dis;
    for (const std::string& decoded : {dcs, dis}) {
        EXPECT_EQ(decoded.find("Invalid"), std::string::npos) << decoded;
        EXPECT_EQ(decoded.find("Reserved"), std::string::npos) << decoded;
        EXPECT_EQ(decoded.find("Not used"), std::string::npos) << decoded;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, T30RatesPeerTest,
    ::testing::Values(RateCase{1, "V.27ter 2400bps", "V.27 ter fall-back mode"},
                      RateCase{2, "V.27ter 4800bps", "V.27 ter"},
                      RateCase{3, "V.29 7200bps", "V.27 ter and V.29"},
                      RateCase{4, "V.29, 9600bps", "V.27 ter and V.29"},
                      RateCase{5, "V.17 12000bps", "V.27 ter, V.29, and V.17"},
                      RateCase{6, "V.17 14400bps", "V.27 ter, V.29, and V.17"}),
    [](const auto& info) {
        return std::to_string(SpeedOf(info.param.speed_index).bits_per_second);
    });

#else

TEST(T30RatesPeerTest, DcsAndDisCarryTheRateMeant) {
    GTEST_SKIP() << "spandsp (libspandsp-dev) is not installed";
}

#endif

}  // namespace
}  // namespace lks::fax
