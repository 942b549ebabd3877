/*
 * Exercises the DNS client at three levels: the bytes BuildDnsQuery writes, the records
 * ParseDnsReply reads back, and TDnsQuery matching replies to its queries. The parser tests
 * assemble packets with ReplyBuilder, including damaged ones, and expect an unusable header to
 * give no result, while a bad record merely ends the answer list. The TDnsQuery tests run on a
 * fake network, so replies are handed straight to the socket's event handler and no real server is
 * needed.
 */
#include "mail/dns_query.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "dns_reply_support.h"
#include "fake_network_support.h"

namespace lks::mail {
namespace {

using testing::ReplyBuilder;

// The packet is 12 header bytes plus 17 question bytes: 8 for "example" with its length, 4 for
// "com", 1 closing zero, and 2 each for type and class. A trailing dot on the name must not add a
// label.
TEST(DnsQueryPacket, QuestionIsLabelsTypeAndClass) {
    const std::string packet = BuildDnsQuery(0x1234, "example.com", dns_type::kMx);
    ASSERT_EQ(packet.size(), 29u);
    // The explicit lengths 12 and 17 matter, because a string built from the bare literal would
    // stop at its first zero byte.
    EXPECT_EQ(packet.substr(0, 12),
              std::string("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(packet.substr(12), std::string("\7example\3com\0\0\x0f\0\1", 17));
    EXPECT_EQ(BuildDnsQuery(1, "example.com.", dns_type::kMx),
              BuildDnsQuery(1, "example.com", dns_type::kMx));
}

// In order: no name at all, an empty label inside and at the start, a label of 64 bytes where DNS
// allows 63, and characters that do not belong in a host name.
TEST(DnsQueryPacket, InvalidNamesAreRefused) {
    for (const std::string& name :
         {std::string(""), std::string("a..b"), std::string(".a"), std::string(64, 'x') + ".test",
          std::string("a b.test"), std::string("x\r\n.test")}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(BuildDnsQuery(1, name, dns_type::kMx), std::invalid_argument);
    }
}

TEST(DnsQueryParse, CnameThenCompressedMx) {
    // Offset 12 is the first byte after the header, so this pointer stands for the question name,
    // alias.test.
    const std::string owner = ReplyBuilder::Pointer(12);
    ReplyBuilder reply(7);
    reply.Question("alias.test", dns_type::kMx)
        .Answer(owner, dns_type::kCname, ReplyBuilder::NameBytes("real.test"))
        .Answer(ReplyBuilder::NameBytes("real.test"), dns_type::kMx,
                ReplyBuilder::Mx(10, "\4mail" + ReplyBuilder::Pointer(12)));
    const auto parsed = ParseDnsReply(reply.bytes());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->id, 7);
    EXPECT_EQ(parsed->question_name, "alias.test");
    ASSERT_EQ(parsed->answers.size(), 2u);
    EXPECT_EQ(parsed->answers[0].type, dns_type::kCname);
    EXPECT_EQ(parsed->answers[0].name, "alias.test");
    EXPECT_EQ(parsed->answers[0].host, "real.test");
    // The exchange is the label "mail" followed by a pointer to offset 12, so the parser has to
    // join both parts into mail.alias.test.
    EXPECT_EQ(parsed->answers[1].type, dns_type::kMx);
    EXPECT_EQ(parsed->answers[1].preference, 10);
    EXPECT_EQ(parsed->answers[1].host, "mail.alias.test");
}

TEST(DnsQueryParse, ShortOrQueryPacketsAreIgnored) {
    // Eleven bytes is one short of a header. In the second packet the flags 0x0100 leave the
    // response bit clear, which marks a query.
    EXPECT_FALSE(ParseDnsReply(std::string(11, '\x80')));
    ReplyBuilder query(1, 0x0100);
    EXPECT_FALSE(ParseDnsReply(query.bytes()));
}

TEST(DnsQueryParse, PointerLoopsAndOverrunsEndParsing) {
    ReplyBuilder loop(1);
    loop.Question("a.test", dns_type::kMx);
    std::string bytes = loop.bytes();
    // An answer whose owner name points at itself, then one that points forward.
    const std::size_t at = bytes.size();
    // Header and question take 24 bytes here, so the answer's owner name starts at offset 24 and
    // its pointer also says 24. Following it without a limit would never end.
    ReplyBuilder self(1);
    self.Question("a.test", dns_type::kMx)
        .Answer(ReplyBuilder::Pointer(static_cast<std::uint16_t>(at)), 15, "");
    auto parsed = ParseDnsReply(self.bytes());
    // The reply itself still counts as parsed, since its header and question are sound; just the
    // unreadable answer is dropped.
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->answers.empty());

    ReplyBuilder forward(1);
    forward.Question("a.test", dns_type::kMx).Answer(ReplyBuilder::Pointer(500), 15, "");
    parsed = ParseDnsReply(forward.bytes());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->answers.empty());

    // Every truncation of a good reply parses without reading past its end.
    ReplyBuilder good(1);
    good.Question("a.test", dns_type::kMx)
        .Answer(ReplyBuilder::Pointer(12), 15, ReplyBuilder::Mx(5, ReplyBuilder::Pointer(12)));
    // The results are ignored on purpose: cuts at each length from 0 up are there to provoke a bad
    // read. The uncut packet is then checked for its one answer.
    for (std::size_t n = 0; n <= good.bytes().size(); ++n) ParseDnsReply(good.bytes().substr(0, n));
    EXPECT_EQ(ParseDnsReply(good.bytes())->answers.size(), 1u);
}

TEST(DnsQueryParse, NameBehindTooManyPointersEndsParsing) {
    // The owner name of the second answer is a pointer into a chain of pointers, each to the
    // one before it, kept in the data of a first answer of a type the parser skips. A name
    // has at most 127 labels, so more pointers than that lead nowhere a name can be.
    constexpr std::uint16_t kText = 16;
    for (const auto& [pointers, taken] : {std::pair{3, true}, std::pair{127, true},
                                          std::pair{128, false}, std::pair{2000, false}}) {
        SCOPED_TRACE(pointers);
        ReplyBuilder reply(1);
        reply.Question("a.test", dns_type::kMx);
        // The data of the first answer begins after its owner (2 bytes) and fixed fields (10).
        const std::size_t data = reply.bytes().size() + 12;
        // The chain, and the owner name's own pointer into it.
        std::string chain = ReplyBuilder::Pointer(12);
        // For 3 pointers the chain holds two: the first to offset 12, the second to the first at
        // offset 36. The owner name of the second answer supplies the third.
        for (int i = 1; i < pointers - 1; ++i)
            chain += ReplyBuilder::Pointer(static_cast<std::uint16_t>(data + 2 * (i - 1)));
        reply.Answer(ReplyBuilder::Pointer(12), kText, chain)
            .Answer(ReplyBuilder::Pointer(static_cast<std::uint16_t>(data + chain.size() - 2)),
                    dns_type::kMx, ReplyBuilder::Mx(5, ReplyBuilder::Pointer(12)));
        const auto parsed = ParseDnsReply(reply.bytes());
        ASSERT_TRUE(parsed);
        // The first answer is listed in either case, so a count of 1 means that parsing stopped at
        // the second.
        ASSERT_EQ(parsed->answers.size(), taken ? 2u : 1u);
        if (taken) {
            EXPECT_EQ(parsed->answers[1].name, "a.test");
        }
    }
}

TEST(DnsQuery, TakesOnlyTheReplyToItsOwnQuestion) {
    testing::FakeNetwork network;
    std::uint16_t next_id = 0x4000;
    TDnsQuery query(network, [&] { return next_id++; });
    query.Addr = "127.0.0.1";
    query.Port = 5353;
    int done = -1;
    query.OnRequestDone = [&](int error) { done = error; };

    // Two queries are open at once, so 0x4000 is a genuine id that belongs to the other question.
    // The socket used below is that of the second query, 0x4001.
    EXPECT_EQ(query.QueryMx("first.test"), 0x4000);
    EXPECT_EQ(query.QueryMx("mail.test"), 0x4001);
    ASSERT_EQ(network.datagrams().size(), 2u);
    const auto& sent = network.datagrams().back();
    EXPECT_EQ(sent.address, "127.0.0.1");
    EXPECT_EQ(sent.port, 5353);
    auto& events = sent.socket->events();

    ReplyBuilder wrong_id(0x4000);
    wrong_id.Question("mail.test", dns_type::kMx);
    events.OnDatagram(wrong_id.bytes());
    ReplyBuilder wrong_name(0x4001);
    wrong_name.Question("evil.test", dns_type::kMx);
    events.OnDatagram(wrong_name.bytes());
    ReplyBuilder wrong_type(0x4001);
    wrong_type.Question("mail.test", dns_type::kA);
    events.OnDatagram(wrong_type.bytes());
    events.OnDatagram(std::string(11, '\0'));
    // None of the four packets may end the request, not even with an error: done keeps its
    // starting value and the query goes on waiting.
    EXPECT_EQ(done, -1);

    ReplyBuilder right(0x4001);
    // Host names compare without regard to case, so this reply matches the question for mail.test.
    // It carries no answers, which still counts as success with error 0.
    right.Question("MAIL.test", dns_type::kMx);
    events.OnDatagram(right.bytes());
    EXPECT_EQ(done, 0);
    EXPECT_EQ(query.Reply().answer_count, 0);
    EXPECT_TRUE(query.Reply().answers.empty());
}

TEST(DnsQuery, DefaultIdsAreNotACounter) {
    testing::FakeNetwork network;
    TDnsQuery query(network);
    query.Addr = "127.0.0.1";
    std::set<std::uint16_t> ids;
    for (int i = 0; i < 20; ++i) ids.insert(query.QueryMx("a.test"));
    // Ids drawn at random may repeat, so up to four repeats among the twenty are tolerated. A
    // counter starting at 1 would pass this check but fail the next.
    EXPECT_GT(ids.size(), 15u);
    EXPECT_FALSE(ids.count(1) && ids.count(2) && ids.count(3));
}

}  // namespace
}  // namespace lks::mail
