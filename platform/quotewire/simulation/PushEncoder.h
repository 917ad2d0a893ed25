#pragma once

#include "platform/simexchange/MarketBatch.h"
#include "platform/simexchange/SimTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quotewire {

// Turns what the simulated exchange pushes for one subscribed data kind into the API's
// records of one API kind. One encoder per (market type, sub data type) of a subscription
// request; the subscription service looks it up when a subscription opens and calls it for
// every batch of the exchange.
class PushEncoder
{
public:
    virtual ~PushEncoder() = default;

    // Kinds of the data answers the pushes go out as (MDAPI_AnsHead apiKind and subKind).
    virtual std::int32_t apiKind() const = 0;
    virtual std::int32_t subKind() const { return 0; }
    // What to subscribe at the exchange for this kind.
    virtual sim::DataKind simKind() const = 0;
    // Size of one record; the data block's record stride.
    virtual std::uint32_t recordSize() const = 0;
    // Appends one record per item of the batch that belongs to this kind (the batch holds
    // only the subscriber's codes). Returns the number of records appended.
    virtual int encode(const sim::MarketBatch& batch, std::vector<char>& records) const = 0;
};

// The constants of an encoder's kind, as one line of a table: the answers' API kind and sub
// kind, what the exchange is subscribed to, and the record size.
struct PushKinds
{
    std::int32_t apiKind;
    std::int32_t subKind;
    sim::DataKind simKind;
    std::uint32_t recordSize;
};

// An encoder whose kinds are constants: they come from its line of PushKinds.
class KindedPushEncoder : public PushEncoder
{
public:
    explicit KindedPushEncoder(const PushKinds& kinds) : m_kinds(kinds) {}

    std::int32_t apiKind() const override { return m_kinds.apiKind; }
    std::int32_t subKind() const override { return m_kinds.subKind; }
    sim::DataKind simKind() const override { return m_kinds.simKind; }
    std::uint32_t recordSize() const override { return m_kinds.recordSize; }

private:
    PushKinds m_kinds;
};

// Registers the encoder of a (market type, sub data type); the last one registered wins.
// Encoders register themselves from a static object in their own source file.
bool registerPushEncoder(std::int32_t marketType, std::int32_t subDataType, std::unique_ptr<PushEncoder> encoder);

// The encoder of a (market type, sub data type), or null when none is registered.
const PushEncoder* findPushEncoder(std::int32_t marketType, std::int32_t subDataType);

} // namespace quotewire
