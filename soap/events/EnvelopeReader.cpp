/*
 * Follows the path to the carrying elements as a state machine. mLevel moves one step down for
 * each element on the path and back up at its end, while mSkipped counts the open elements of a
 * subtree off the path. Text is gathered in mTexts at the Carrier level only, and decodeCarrier
 * turns it into the object held in mResult. finish must come after the parse and gives that object
 * away.
 */
#include "soap/events/EnvelopeReader.h"

#include "soap/events/EventDecoding.h"
#include "soap/rules/EnvelopeVocabulary.h"

#include <qkhost/QKObject.h>

#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

EnvelopeReader::EnvelopeReader(bool compressed, size_t textLength)
    : mCompressed(compressed),
      mTexts(LocalTextStack::Code::Utf8, textLength)
{
}

void EnvelopeReader::elementStarted(const XMLCh* name, const RefVectorOf<XMLAttr>&, XMLSize_t)
{
    if (mSkipped) {
        ++mSkipped;
        return;
    }
    // A child element ends the carrier's text: of ab<x/>cd only ab is kept.
    closeText();
    switch (mLevel) {
    // The document element is taken as the envelope whatever its name.
    case Level::Outside: mLevel = Level::Envelope; return;
    case Level::Envelope:
        if (!XMLString::equals(name, envelope::kBody)) break;
        mLevel = Level::Body;
        return;
    case Level::Body:
        mCarrierName = envelope::carrierNameFor(name);
        if (!mCarrierName) break;
        mLevel = Level::Response;
        return;
    case Level::Response:
        if (!envelope::nameContains(name, mCarrierName)) break;
        mLevel = Level::Carrier;
        mText = TextState::None;
        return;
    case Level::Carrier: break;
    }
    // Each break above leads here. An element off the path counts as 1, its descendants raise the
    // count, and matching resumes when it is back at 0.
    ++mSkipped;
}

void EnvelopeReader::elementEnded()
{
    if (mSkipped) {
        --mSkipped;
        return;
    }
    switch (mLevel) {
    case Level::Outside: break;
    case Level::Envelope: mLevel = Level::Outside; break;
    case Level::Body: mLevel = Level::Envelope; break;
    case Level::Response: mLevel = Level::Body; break;
    case Level::Carrier:
        decodeCarrier();
        mLevel = Level::Response;
        break;
    }
}

void EnvelopeReader::textArrived(const XMLCh* chars, XMLSize_t length)
{
    if (mSkipped || mLevel != Level::Carrier || mText == TextState::Closed) return;
    // The text is opened at its first piece, so a carrier without text stays at None and is
    // decoded as null, not as an empty text.
    if (mText == TextState::None) {
        mMark = mTexts.open();
        mText = TextState::Open;
    }
    mTexts.append(chars, length);
}

void EnvelopeReader::otherNodeArrived()
{
    if (!mSkipped) closeText();
}

void EnvelopeReader::closeText()
{
    if (mText != TextState::Open) return;
    mTexts.close();
    mText = TextState::Closed;
}

void EnvelopeReader::decodeCarrier()
{
    closeText();
    // The pointer leads into mTexts, so the text may be dropped only after decoding. A carrier
    // without text passes null and thereby clears an earlier result.
    const char* payload = mText == TextState::None ? nullptr : mTexts.text(mMark);
    // A payload text taken out of the envelope is UTF-8 whatever the payload declares.
    // An earlier payload's object is replaced, and deleted, at once.
    mResult.reset(decodePayloadEvents(payload, mCompressed, !mCompressed));
    if (mText != TextState::None) mTexts.drop(mMark);
    mText = TextState::None;
}

QKObject* EnvelopeReader::finish()
{
    // The level stays at Carrier inside a skipped child, so a response cut short there still has
    // its payload decoded.
    if (mLevel == Level::Carrier) decodeCarrier();
    mSkipped = 0;
    mLevel = Level::Outside;
    return mResult.release();
}
