#include "soap/xerces/OpenElementBound.h"

#include <xercesc/framework/XMLErrorCodes.hpp>

void OpenElementBound::started(bool isEmpty)
{
    // The scanner ends its scan, as after its own first fatal error, on catching an error
    // code thrown from inside it.
    if (mOpen == kXmlMaxOpenElements) throw xercesc::XMLErrs::ExpectedElementName;
    if (isEmpty) {
        mInEmpty = true;
    } else {
        ++mOpen;
    }
}
