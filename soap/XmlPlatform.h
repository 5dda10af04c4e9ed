#pragma once

// One use of the Xerces-C platform: brought up when the session is made and taken down
// when it goes, both steps serialised process-wide (Xerces-C counts nested
// initialisations, but neither step may run beside another). Sessions may nest and may be
// made and ended on several threads at once.
class XmlPlatformSession {
public:
    // A failed initialisation is described on standard error in two lines; the session
    // then stays, is not up, and still takes the platform down when it goes.
    XmlPlatformSession();
    ~XmlPlatformSession();
    XmlPlatformSession(const XmlPlatformSession&) = delete;
    XmlPlatformSession& operator=(const XmlPlatformSession&) = delete;

    // True when the platform came up.
    bool up() const { return mUp; }

private:
    bool mUp = false;
};
