#pragma once

#include "soap/events/DomShapedEvents.h"
#include "soap/events/LocalTextStack.h"
#include "soap/rules/LibraryNames.h"
#include "soap/rules/PayloadVocabulary.h"

#include <qkhost/QKString.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QKObject;

// Builds the host objects of one payload from the scanner's events as they come, with the
// result that the DOM deserializers give for the same text: one frame per element that
// takes part in the result, on a stack; an element that takes no part is skipped with all
// it holds. A text cut short leaves the frames still open, which finish closes as the DOM
// walk would have read the partial tree. Needs the Xerces-C platform up; one thread.
class PayloadBuilder : public DomShapedEvents {
public:
    PayloadBuilder();
    ~PayloadBuilder() override;

    // The object of the document element, once the parse has ended; null when there is
    // none (no document element, or one of another kind). The caller owns it.
    QKObject* finish();

private:
    // What an element is to the object around it.
    enum class Role : uint8_t { Object, MapName, MapValue, TreeObject, Row, Column, CellList, CellString };
    // A frame's first text child, which is all of its text that the deserializers read.
    enum class TextState : uint8_t { None, Open, Closed };

    struct Frame {
        Role role;
        payload::Kind kind = payload::Kind::None;  // of an Object frame
        bool wantsText = false;
        TextState text = TextState::None;
        bool tookElementChild = false;  // MapValue, TreeObject: the first element child came
        bool hasListCell = false;       // Column
        int depth;                      // the payload depth of the object that the frame belongs to
        int32_t number = 0;             // Row, Column: their number; table Object: its "cols"
        LocalTextStack::Mark mark = 0;
        std::unique_ptr<QKObject> object;  // the object being built; MapValue, TreeObject: the nested one
        std::string cell;                  // CellList: the joined items; Column: the last list's text
        Frame(Role r, int d) : role(r), depth(d) {}
    };

    void elementStarted(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                        XMLSize_t attributeCount) override;
    void elementEnded() override;
    void textArrived(const XMLCh* chars, XMLSize_t length) override;
    void otherNodeArrived() override;

    // Starts the object that an element of this name describes at depth; false when it
    // describes none (another kind, or too deep), whose result is then null.
    bool startObject(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                     XMLSize_t attributeCount, int depth);
    void startTree(const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t attributeCount);
    void push(Role role, int depth, bool wantsText);
    void skipElement() { ++mSkipped; }
    void closeText();
    // Ends the top frame and hands what it built to the frame below.
    void endFrame();
    void deliver(std::unique_ptr<QKObject> object);
    Frame& below() { return mFrames[mFrames.size() - 2]; }

    LocalTextStack mTexts;
    std::vector<Frame> mFrames;
    size_t mSkipped = 0;  // open elements inside a skipped one
    bool mRootSeen = false;
    std::unique_ptr<QKObject> mResult;
    // Per open map, its current key; per open table, its marks.
    std::vector<std::unique_ptr<QKString>> mKeys;
    std::vector<TableLibraryMarks> mMarks;
};
