// The scanner's own additions to TWAIN that the button adapter sends: custom triplets, messages
// and capabilities of this model's data source. The data source gives them their meaning; the
// adapter fixes only the values it sends (named here after what it sends them for).
#pragma once

#include "interfaces/Twain.h"

// DG_CONTROL DAT_IDENTITY with a null origin: the data source fills in its own identity before
// any entry point is known.
inline constexpr TW_UINT16 MSG_GETDSIDENTITY = 0x8001;

// DG_CONTROL DAT_USERINTERFACE: the 32-bit value travels in place of the data pointer.
inline constexpr TW_UINT16 MSG_SETSCANDIRECTION = 0x8002;
inline constexpr TW_UINT16 MSG_SETRAWDATAFORMAT = 0x8003;

// DG_IMAGE MSG_GET from state 6 on: the current page's number and side, in a TW_EXTIMAGEINFO.
inline constexpr TW_UINT16 DAT_PAGEINFO = 0x8001;

// Custom capabilities.
inline constexpr TW_UINT16 CUSTCAP_MIRROR = 0x8035;        // TWTY_BOOL
inline constexpr TW_UINT16 CUSTCAP_EDGECLEANUP = 0x8036;   // TWTY_INT32
inline constexpr TW_UINT16 CUSTCAP_LONGDOCUMENT = 0x8046;  // TWTY_BOOL, sent for a page longer than the bed
inline constexpr TW_UINT16 CUSTCAP_LONGDOCUMENT2 = 0x8087; // TWTY_BOOL, sent after CUSTCAP_LONGDOCUMENT
inline constexpr TW_UINT16 CUSTCAP_ENDORSER = 0x8062;      // TWTY_UINT16, the record's Endorser
inline constexpr TW_UINT16 CUSTCAP_VRSMODE = 0x8067;       // TWTY_UINT16
inline constexpr TW_UINT16 CUSTCAP_VRSENABLED = 0x808B;    // TWTY_BOOL
inline constexpr TW_UINT16 CUSTCAP_JPEG = 0x806C;          // TWTY_BOOL
inline constexpr TW_UINT16 CUSTCAP_FLIPBACKSIDE = 0x807B;  // TWTY_BOOL
