/*
 * Times nothing itself: it makes one complete scan of a text in memory, from platform start to
 * platform end, with the events dropped. The reader, its handler and its settings live in an inner
 * block, so that they are destroyed before Terminate takes away the memory manager they use.
 */
#include "testkit/BareSaxScan.h"

#include "soap/xerces/XmlParserSettings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>

using namespace xercesc;

void bareSaxScan(const std::string& text)
{
    XMLPlatformUtils::Initialize();
    {
        // The reader keeps only a pointer to this and to the handler, so both are declared before
        // it and outlive it.
        SecurityManager security;
        security.setEntityExpansionLimit(kXmlEntityExpansionLimit);
        DefaultHandler handler;
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgXercesDynamic, false);
        reader->setFeature(XMLUni::fgXercesSchema, false);
        reader->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.c_str()), text.size(), "", false);
        // Makes the stream read the string's own bytes instead of a copy, so text must stay
        // unchanged until parse returns.
        source.setCopyBufToStream(false);
        reader->parse(source);
    }
    XMLPlatformUtils::Terminate();
}
