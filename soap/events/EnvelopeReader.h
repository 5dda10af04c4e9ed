#pragma once

#include "soap/events/DomShapedEvents.h"
#include "soap/events/LocalTextStack.h"

#include <memory>

class QKObject;

// Reads a SOAP response's events: finds each carrying element (see EnvelopeVocabulary.h),
// collects its text child and decodes that payload when the element ends, the last one
// winning; an earlier result is deleted at once. Nothing else of the envelope is kept.
// Needs the Xerces-C platform up; one thread.
class EnvelopeReader : public DomShapedEvents {
public:
    // textLength: the length of the response text, which a payload text taken out of it
    // mostly does not exceed.
    EnvelopeReader(bool compressed, size_t textLength);

    // The object of the last carrying element, once the parse has ended (a carrying element
    // left open by a text cut short is decoded now); null when there is none. The caller owns it.
    QKObject* finish();

private:
    // How far down the path to a carrying element the open elements reach.
    enum class Level { Outside, Envelope, Body, Response, Carrier };

    void elementStarted(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                        XMLSize_t attributeCount) override;
    void elementEnded() override;
    void textArrived(const XMLCh* chars, XMLSize_t length) override;
    void otherNodeArrived() override;

    void closeText();
    void decodeCarrier();

    const bool mCompressed;
    LocalTextStack mTexts;
    Level mLevel = Level::Outside;
    size_t mSkipped = 0;                  // open elements inside one off the path
    const XMLCh* mCarrierName = nullptr;  // what the open response's carrying elements' names contain
    enum class TextState { None, Open, Closed } mText = TextState::None;
    LocalTextStack::Mark mMark = 0;
    std::unique_ptr<QKObject> mResult;
};
