#pragma once

#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/simexchange/SimSettings.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// What the encoder tests of this program share: the exchange's settings, the records an
// encoder appended, the encoder of a kind, and the table check of the kinds each encoder
// answers under.
namespace encodertest {

// The exchange of these tests: moved only by hand, on the test's clock, and quiet.
inline sim::SimSettings steppedSettings(win32::ManualClock& clock)
{
    sim::SimSettings settings;
    settings.deterministic = true;
    settings.clock = &clock;
    settings.log = [](const std::string&) {};
    return settings;
}

template <class Record>
std::vector<Record> recordsOf(const std::vector<char>& bytes)
{
    std::vector<Record> records(bytes.size() / sizeof(Record));
    if (!records.empty())
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
    return records;
}

inline const quotewire::PushEncoder& encoderOf(int marketType, int subDataType)
{
    const quotewire::PushEncoder* encoder = quotewire::findPushEncoder(marketType, subDataType);
    if (!encoder)
        throw std::runtime_error("no encoder");
    return *encoder;
}

struct EncoderCase
{
    int marketType;
    int subDataType;
    int apiKind;
    int subKind;
    sim::DataKind simKind;
    std::uint32_t recordSize;
};

// Each kind answers under the API kind and sub-kind by which its server routes it to its cache.
template <std::size_t N>
void expectEncoderKinds(const EncoderCase (&cases)[N])
{
    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.marketType) + "/" + std::to_string(c.subDataType));
        const quotewire::PushEncoder* encoder = quotewire::findPushEncoder(c.marketType, c.subDataType);
        ASSERT_NE(encoder, nullptr);
        EXPECT_EQ(encoder->apiKind(), c.apiKind);
        EXPECT_EQ(encoder->subKind(), c.subKind);
        EXPECT_EQ(encoder->simKind(), c.simKind);
        EXPECT_EQ(encoder->recordSize(), c.recordSize);
    }
}

} // namespace encodertest
