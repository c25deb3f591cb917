// Both supported-settings documents against the model's table of settings, transcribed row by
// row: every element with its kind, values, range and default, and which document holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SupportedDocuments.h"

namespace {

using namespace settings_documents_tests;
using platform::xml::XmlNode;

enum class Kind {
    Enum,     // values "A|B*|C": the texts in order, '*' on the one current and default value
    Range,    // "minimum|maximum|step|default[|current]"; current is the default when not given
    Plain,    // the element's text
    Attrs,    // "name=value|..." on the element; "name!" for an attribute it must not have
    Items,    // the items of its List, each "name=value,..." with every attribute, "#text=" its text
    Children, // the names of its child elements, in order
    Absent,   // no such element
};

enum Docs { In110 = 1, In111 = 2, InBoth = 3 };

// Where a row's path starts; image-source rows hold for both image sources, stream rows for the
// streams of both sides that the mask names.
enum class Scope { Root, Feeder, ImageSource, Stream };
enum Streams { Color = 1, Gray = 2, Mono = 4, AllStreams = 7 };

struct Row {
    Scope scope;
    const char* path;
    Kind kind;
    const char* values;
    int docs = InBoth;
    int streams = AllStreams;
};

constexpr char kFeeder[] = "/Scanner/DocumentSources/List/Item[@ID='ADF']";

// clang-format off
const Row kRows[] = {
    // The root and its children.
    {Scope::Root, "/Scanner", Kind::Attrs, "Name=Tavro Quillmar 8872"},
    {Scope::Root, "/Scanner", Kind::Children, "WIA|Indicators|Buttons|DocumentSourceModes|HardwareSettings|DocumentSourceSettingsMode|DocumentSources", In110},
    {Scope::Root, "/Scanner", Kind::Children, "WIA|UiUnits|Indicators|Buttons|DocumentSourceModes|HardwareSettings|DocumentSourceSettingsMode|DocumentSources", In111},
    {Scope::Root, "/Scanner/WIA", Kind::Enum, "FALSE*|TRUE"},
    {Scope::Root, "/Scanner/UiUnits", Kind::Enum, "TWUN_INCHES*|TWUN_MILLIMETERS|TWUN_CENTIMETERS|TWUN_PIXELS", In111},
    {Scope::Root, "/Scanner/UiUnits", Kind::Absent, "", In110},
    {Scope::Root, "/Scanner/Indicators", Kind::Items, "Name=Indicator,Type=Segment,ID=Segment1"},
    {Scope::Root, "/Scanner/Buttons", Kind::Items,
     "Name=Button,ID=Button2,Type=Simplex|Name=Button,ID=Button3,Type=Duplex|Name=Button,ID=Button4,Type=Stop|"
     "Name=Button,ID=Button5,Type=Function|Name=Button,ID=Button6,Type=Reset|Name=Button,ID=Button7,Type=DFDIgnore|"
     "Name=Button,ID=Button8,Type=DFDStop"},
    {Scope::Root, "/Scanner/Buttons/List/Item[@ID='Button2']/Events", Kind::Items, "Name=Event,ID=Long3,Type=Long|Name=Event,ID=Short3,Type=Up"},
    {Scope::Root, "/Scanner/Buttons/List/Item[@ID='Button3']/Events", Kind::Items, "Name=Event,ID=Long3,Type=Long|Name=Event,ID=Short3,Type=Up"},
    {Scope::Root, "/Scanner/Buttons/List/Item[@ID='Button4']/Events", Kind::Items, "Name=Event,ID=Long4,Type=Long|Name=Event,ID=Short4,Type=Up"},
    {Scope::Root, "/Scanner/Buttons/List/Item[@ID='Button5']/Events", Kind::Items, "Name=Event,ID=Long5,Type=Long|Name=Event,ID=Short5,Type=Up"},
    {Scope::Root, "/Scanner/Buttons/List/Item[@ID='Button6']/Events", Kind::Items, "Name=Event,ID=Long6,Type=Long|Name=Event,ID=Short6,Type=Up"},
    {Scope::Root, "/Scanner/Buttons/List/Item[@ID='Button7']/Events", Kind::Items, "Name=Event,ID=Long7,Type=Long|Name=Event,ID=Short7,Type=Up"},
    {Scope::Root, "/Scanner/Buttons/List/Item[@ID='Button8']/Events", Kind::Items, "Name=Event,ID=Long8,Type=Long|Name=Event,ID=Short8,Type=Up"},
    {Scope::Root, "/Scanner/DocumentSourceModes", Kind::Enum, "SingleSource*"},
    {Scope::Root, "/Scanner/DocumentSourceSettingsMode", Kind::Enum, "Independant*"},
    {Scope::Root, "/Scanner/DocumentSources", Kind::Items, "Name=DocumentSource,ID=ADF,Type=ADF,ImageProcessing=OEM2,IsSet=true,IsSetByDefault=true"},

    // HardwareSettings, the same in both documents.
    {Scope::Root, "/Scanner/HardwareSettings", Kind::Children,
     "SleepTimeout|OffTimeout|MaintenanceWarning|VendorName|ModelID|ScannerModel|SerialNumber|FirmwareVersion|"
     "DriverVersion|TWAINDSVersion|DateOfManufacture|DatOfFirstScan|ClearRollerScanCount|RollerScanCount|"
     "RollerScanWarning|ClearRollerScanWarning|ADFCount|CanUpdateFirmware|DefaultFirmwareVersion|FirmwareUpdateTime|"
     "FrontBackground|BackBackground|ScannerMemory|FrontPreImprinter|BackPostImprinter|PowerSupply"},
    {Scope::Root, "/Scanner/HardwareSettings/SleepTimeout", Kind::Range, "0|60|1|15"},
    {Scope::Root, "/Scanner/HardwareSettings/OffTimeout", Kind::Range, "0|60|1|45"},
    {Scope::Root, "/Scanner/HardwareSettings/MaintenanceWarning", Kind::Enum, "Off|On*"},
    {Scope::Root, "/Scanner/HardwareSettings/VendorName", Kind::Plain, "Morvaleen"},
    {Scope::Root, "/Scanner/HardwareSettings/ModelID", Kind::Plain, "QL8872"},
    {Scope::Root, "/Scanner/HardwareSettings/ScannerModel", Kind::Plain, "Quillmar 8872"},
    {Scope::Root, "/Scanner/HardwareSettings/SerialNumber", Kind::Plain, "0000000000000"},
    {Scope::Root, "/Scanner/HardwareSettings/FirmwareVersion", Kind::Plain, "1.0"},
    {Scope::Root, "/Scanner/HardwareSettings/DriverVersion", Kind::Plain, "1.0"},
    {Scope::Root, "/Scanner/HardwareSettings/TWAINDSVersion", Kind::Plain, "1.0"},
    {Scope::Root, "/Scanner/HardwareSettings/DateOfManufacture", Kind::Plain, "2010 12 28"},
    {Scope::Root, "/Scanner/HardwareSettings/DatOfFirstScan", Kind::Plain, "2010 12 28"},
    {Scope::Root, "/Scanner/HardwareSettings/ClearRollerScanCount", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/RollerScanCount", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/RollerScanWarning", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/RollerScanWarning", Kind::Attrs, "Default=400000"},
    {Scope::Root, "/Scanner/HardwareSettings/ClearRollerScanWarning", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/ClearRollerScanWarning", Kind::Attrs, "Default=20000"},
    {Scope::Root, "/Scanner/HardwareSettings/ADFCount", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/CanUpdateFirmware", Kind::Plain, "1"},
    {Scope::Root, "/Scanner/HardwareSettings/DefaultFirmwareVersion", Kind::Plain, "1.02"},
    {Scope::Root, "/Scanner/HardwareSettings/FirmwareUpdateTime", Kind::Plain, "130"},
    {Scope::Root, "/Scanner/HardwareSettings/FrontBackground", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/BackBackground", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/ScannerMemory", Kind::Plain, "16"},
    {Scope::Root, "/Scanner/HardwareSettings/FrontPreImprinter", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/BackPostImprinter", Kind::Plain, "0"},
    {Scope::Root, "/Scanner/HardwareSettings/PowerSupply", Kind::Enum, "External*"},

    // The feeder.
    {Scope::Feeder, "", Kind::Children,
     "Sensors|LengthDetection|ExitSpeedControl|PaperHandling|AutoFeed|FeederType|FeederAlignment|LongLengthEnabled|"
     "LongDocumentMode|Limits|OpticalResolution|Formats|OperatingModes|Controls|ImageSourceSettingsMode|DuplexType|ImageSources", In110},
    {Scope::Feeder, "", Kind::Children,
     "Sensors|LengthDetection|ExitSpeedControl|PaperHandling|AutoFeed|FeederType|FeederAlignment|LongLengthEnabled|"
     "LongDocumentMode|LongDocumentModeLen|Limits|OpticalResolution|Formats|OperatingModes|Controls|ImageSourceSettingsMode|DuplexType|ImageSources", In111},
    {Scope::Feeder, "Sensors", Kind::Items,
     "Name=Sensor,ID=PaperPresentADF,Type=Media,Usage=Poll|Name=Sensor,ID=Ultrasonic,Type=DFD,Usage=Setup|"
     "Name=Sensor,ID=DogEar,Type=DogEar,Usage=Setup,MaxLenMils=14000|Name=Sensor,ID=ControlSheet,Type=ControlSheet,Usage=Setup|"
     "Name=Sensor,ID=SeparationSheet,Type=SeparationSheet,Usage=Setup|Name=Sensor,ID=PatchCode,Type=PatchCode,Usage=Setup", In110},
    {Scope::Feeder, "Sensors", Kind::Items,
     "Name=Sensor,ID=PaperPresentADF,Type=Media,Usage=Poll|Name=Sensor,ID=Ultrasonic,Type=DFD,Usage=Setup|"
     "Name=Sensor,ID=DogEar,Type=DogEar,Usage=Setup,MaxLen=0|Name=Sensor,ID=ControlSheet,Type=ControlSheet,Usage=Setup|"
     "Name=Sensor,ID=SeparationSheet,Type=SeparationSheet,Usage=Setup|Name=Sensor,ID=PatchCode,Type=PatchCode,Usage=Setup", In111},
    {Scope::Feeder, "Sensors/List/Item[@ID='PaperPresentADF']", Kind::Children, ""},
    {Scope::Feeder, "Sensors/List/Item[@ID='Ultrasonic']", Kind::Children, "Sensitivities|IsEnabled|Action"},
    {Scope::Feeder, "Sensors/List/Item[@ID='Ultrasonic']/Sensitivities", Kind::Range, "-1|1|1|0"},
    {Scope::Feeder, "Sensors/List/Item[@ID='Ultrasonic']/IsEnabled", Kind::Enum, "Off*|On"},
    {Scope::Feeder, "Sensors/List/Item[@ID='Ultrasonic']/Action", Kind::Enum, "Stop|StopAndContinue*"},
    {Scope::Feeder, "Sensors/List/Item[@ID='DogEar']", Kind::Children, "IsEnabled|Action", In110},
    {Scope::Feeder, "Sensors/List/Item[@ID='DogEar']", Kind::Children, "IsEnabled|Action|DogEarLength", In111},
    {Scope::Feeder, "Sensors/List/Item[@ID='DogEar']/IsEnabled", Kind::Enum, "Off*|On"},
    {Scope::Feeder, "Sensors/List/Item[@ID='DogEar']/Action", Kind::Enum, "StopAndContinue*"},
    {Scope::Feeder, "Sensors/List/Item[@ID='DogEar']/DogEarLength", Kind::Range, "100|2500|1|400", In111},
    {Scope::Feeder, "Sensors/List/Item[@ID='ControlSheet']", Kind::Children, "IsEnabled|Action|Supported"},
    {Scope::Feeder, "Sensors/List/Item[@ID='ControlSheet']/IsEnabled", Kind::Enum, "Off*|On"},
    {Scope::Feeder, "Sensors/List/Item[@ID='ControlSheet']/Action", Kind::Enum, "IncludeContinue*|ExcludeContinue"},
    {Scope::Feeder, "Sensors/List/Item[@ID='ControlSheet']/Supported", Kind::Items,
     "Name=ControlSheettypeType,ID=Binary,IsSet=true,IsSetByDefault=true,#text=Binary|"
     "Name=ControlSheettypeType,ID=Dither,IsSet=true,IsSetByDefault=true,#text=Dither|"
     "Name=ControlSheettypeType,ID=Error Diffusion,IsSet=true,IsSetByDefault=true,#text=Error Diffusion|"
     "Name=ControlSheettypeType,ID=Dynamic Threshold,IsSet=true,IsSetByDefault=true,#text=Dynamic Threshold|"
     "Name=ControlSheettypeType,ID=Simplex,IsSet=true,IsSetByDefault=true,#text=Simplex|"
     "Name=ControlSheettypeType,ID=Duplex,IsSet=true,IsSetByDefault=true,#text=Duplex|"
     "Name=ControlSheettypeType,ID=Gray,IsSet=true,IsSetByDefault=true,#text=Gray|"
     "Name=ControlSheettypeType,ID=Color,IsSet=true,IsSetByDefault=true,#text=Color"},
    {Scope::Feeder, "Sensors/List/Item[@ID='SeparationSheet']", Kind::Children, "IsEnabled|Action"},
    {Scope::Feeder, "Sensors/List/Item[@ID='SeparationSheet']/IsEnabled", Kind::Enum, "Off*|On"},
    {Scope::Feeder, "Sensors/List/Item[@ID='SeparationSheet']/Action", Kind::Enum, "IncludeContinue*|ExcludeContinue|IncludeStop|ExcludeStop"},
    {Scope::Feeder, "Sensors/List/Item[@ID='PatchCode']", Kind::Children, "IsEnabled|Action|PatchCodeThreshold|PatchDirection|PatchSearch|Supported"},
    {Scope::Feeder, "Sensors/List/Item[@ID='PatchCode']/IsEnabled", Kind::Enum, "Off*|On"},
    {Scope::Feeder, "Sensors/List/Item[@ID='PatchCode']/Action", Kind::Enum, "IncludeContinue*|ExcludeContinue"},
    {Scope::Feeder, "Sensors/List/Item[@ID='PatchCode']/PatchCodeThreshold", Kind::Range, "0|255|1|128"},
    {Scope::Feeder, "Sensors/List/Item[@ID='PatchCode']/PatchDirection", Kind::Enum, "Horizontal|Vertical*"},
    {Scope::Feeder, "Sensors/List/Item[@ID='PatchCode']/PatchSearch", Kind::Enum, "Forward*|Reverse"},
    {Scope::Feeder, "Sensors/List/Item[@ID='PatchCode']/Supported", Kind::Items,
     "Name=PatchCodeType,ID=Patch2,IsSet=true,IsSetByDefault=true,#text=Patch2|"
     "Name=PatchCodeType,ID=Patch3,IsSet=true,IsSetByDefault=true,#text=Patch3|"
     "Name=PatchCodeType,ID=PatchT,IsSet=true,IsSetByDefault=true,#text=PatchT"},
    {Scope::Feeder, "LengthDetection", Kind::Enum, "On*|Off"},
    {Scope::Feeder, "ExitSpeedControl", Kind::Enum, "On|Off*"},
    {Scope::Feeder, "PaperHandling", Kind::Enum, "Normal*|Fragile"},
    {Scope::Feeder, "AutoFeed", Kind::Children, "IsEnabled|Timeout|IsHardwareSupported"},
    {Scope::Feeder, "AutoFeed/IsEnabled", Kind::Enum, "Off|On*"},
    {Scope::Feeder, "AutoFeed/Timeout", Kind::Range, "1|255|1|30"},
    {Scope::Feeder, "AutoFeed/IsHardwareSupported", Kind::Enum, "On*"},
    {Scope::Feeder, "FeederType", Kind::Enum, "General*"},
    {Scope::Feeder, "FeederAlignment", Kind::Enum, "Center*"},
    {Scope::Feeder, "LongLengthEnabled", Kind::Enum, "Off*|On"},
    {Scope::Feeder, "LongDocumentMode", Kind::Enum, "Off*|On"},
    {Scope::Feeder, "LongDocumentModeLen", Kind::Range, "100000|3937008|1|195000", In111},
    {Scope::Feeder, "Limits", Kind::Children, "Width|Length|LongLength|MinWidth|MinLength", In110},
    {Scope::Feeder, "Limits", Kind::Children, "Width|Length|LongLength|MinWidth|MinLength|LongLengthLines", In111},
    {Scope::Feeder, "Limits/Width", Kind::Plain, "8500"},
    {Scope::Feeder, "Limits/Length", Kind::Plain, "17000"},
    {Scope::Feeder, "Limits/LongLength", Kind::Plain, "100000", In110},
    {Scope::Feeder, "Limits/LongLength", Kind::Plain, "195000", In111},
    {Scope::Feeder, "Limits/MinWidth", Kind::Plain, "1900"},
    {Scope::Feeder, "Limits/MinLength", Kind::Plain, "2130"},
    {Scope::Feeder, "Limits/LongLengthLines", Kind::Plain, "60000", In111},
    {Scope::Feeder, "OpticalResolution", Kind::Children, "OpticalXResolution|OpticalYResolution"},
    {Scope::Feeder, "OpticalResolution/OpticalXResolution", Kind::Plain, "600"},
    {Scope::Feeder, "OpticalResolution/OpticalYResolution", Kind::Plain, "600"},
    {Scope::Feeder, "Formats", Kind::Enum, "ConsecutiveImage*"},
    {Scope::Feeder, "OperatingModes", Kind::Enum, "Continuous*|Single"},
    {Scope::Feeder, "Controls", Kind::Items, "Name=Control,ID=Load1,Type=Load|Name=Control,ID=Eject1,Type=Eject|Name=Control,ID=Lamp1,Type=Lamp"},
    {Scope::Feeder, "ImageSourceSettingsMode", Kind::Enum, "ClosestMatch*"},
    {Scope::Feeder, "DuplexType", Kind::Plain, "SinglePass"},
    {Scope::Feeder, "ImageSources", Kind::Items,
     "Name=ImageSource,ID=Front1,Type=Front,IsSet=true,IsSetByDefault=true|Name=ImageSource,ID=Back1,Type=Back"},
    // Black and white is the stream in use on each side.
    {Scope::Feeder, "ImageSources/List/Item[@ID='Front1']/Streams", Kind::Items,
     "Name=Stream,ID=Color1,Type=Color,BitDepth=24|Name=Stream,ID=Gray1,Type=Gray,BitDepth=8|"
     "Name=Stream,ID=Mono1,Type=Mono,BitDepth=1,IsSet=true,IsSetByDefault=true"},
    {Scope::Feeder, "ImageSources/List/Item[@ID='Back1']/Streams", Kind::Items,
     "Name=Stream,ID=Color2,Type=Color,BitDepth=24|Name=Stream,ID=Gray2,Type=Gray,BitDepth=8|"
     "Name=Stream,ID=Mono2,Type=Mono,BitDepth=1,IsSet=true,IsSetByDefault=true"},

    // Each image source.
    {Scope::ImageSource, "", Kind::Children, "StreamModes|AutoColor|StreamSettingsMode|Streams", In110},
    {Scope::ImageSource, "", Kind::Children,
     "MaxLinesLimit|SplitLongDocDependent|StreamModes|AutoColor|AutoColorNonColorStream|AutoColorRatio|"
     "AutoColorIgnoreBackground|DiscardBlankPages|BlankPageThreshold|StreamSettingsMode|AutoCrop|Straighten|"
     "Rotations|AlternateSides|Streams", In111},
    {Scope::ImageSource, "MaxLinesLimit", Kind::Items,
     "Name=AutoCrop,#text=0|Name=Straighten,#text=0|Name=DiscardBlankPages,#text=0|Name=AutoColor,#text=0|"
     "Name=Rotations,#text=5024|Name=AlternateSides,#text=5024", In111},
    {Scope::ImageSource, "SplitLongDocDependent", Kind::Items,
     "Name=AutoCrop,#text=true|Name=Straighten,#text=true|Name=DiscardBlankPages,#text=true|Name=AutoColor,#text=true|"
     "Name=Rotations,#text=true|Name=AlternateSides,#text=true", In111},
    {Scope::ImageSource, "StreamModes", Kind::Enum, "SingleStream*"},
    {Scope::ImageSource, "AutoColor", Kind::Enum, "Off*", In110},
    {Scope::ImageSource, "AutoColor", Kind::Attrs, "MaxLen!", In110},
    {Scope::ImageSource, "AutoColor", Kind::Enum, "Off*|On", In111},
    {Scope::ImageSource, "AutoColor", Kind::Attrs, "MaxLen=0", In111},
    {Scope::ImageSource, "AutoColorNonColorStream", Kind::Items, "Name=Mono", In111},
    {Scope::ImageSource, "AutoColorRatio", Kind::Range, "1|5000|1|200", In111},
    {Scope::ImageSource, "AutoColorIgnoreBackground", Kind::Enum, "Off*|On", In111},
    {Scope::ImageSource, "DiscardBlankPages", Kind::Enum, "Off*|On", In111},
    {Scope::ImageSource, "BlankPageThreshold", Kind::Range, "0|100|1|20", In111},
    {Scope::ImageSource, "StreamSettingsMode", Kind::Enum, "ClosestMatch*"},
    {Scope::ImageSource, "AutoCrop", Kind::Enum, "Off|On*", In111},
    {Scope::ImageSource, "Straighten", Kind::Enum, "Off|On*", In111},
    {Scope::ImageSource, "Rotations", Kind::Enum, "0*|90|180|270", In111},
    {Scope::ImageSource, "Rotations", Kind::Attrs, "MaxLen=5024", In111},
    {Scope::ImageSource, "AlternateSides", Kind::Enum, "Off*|On", In111},
    {Scope::ImageSource, "AlternateSides", Kind::Attrs, "Scope=DocumentSource|ExcludeFrom=Simplex|MaxLen=5024", In111},

    // Each stream: its children, then Format.
    {Scope::Stream, "", Kind::Children, "Format|Frame|Resolutions|ImageQuality", In110},
    {Scope::Stream, "", Kind::Children, "KeenixStreamRequestOption|Format|Frame|Resolutions|ImageQuality", In111},
    {Scope::Stream, "KeenixStreamRequestOption", Kind::Items, "", In111},
    {Scope::Stream, "Format", Kind::Children,
     "Pixels|PixelsJPG|Interleaves|Alignments|JPEGTransfer|Compressions|CompressionRatio|CompressionSubSamping|"
     "LineOrders|PixelOrders|PixelGenders|BitOrders", InBoth, Color},
    {Scope::Stream, "Format", Kind::Children,
     "Pixels|Alignments|JPEGTransfer|Compressions|CompressionRatio|LineOrders|PixelOrders|PixelGenders|BitOrders", InBoth, Gray},
    {Scope::Stream, "Format", Kind::Children, "Pixels|Alignments|Compressions|LineOrders|PixelOrders|PixelGenders|BitOrders", InBoth, Mono},
    {Scope::Stream, "Format/Pixels", Kind::Enum, "RGB*", InBoth, Color},
    {Scope::Stream, "Format/Pixels", Kind::Enum, "SingleChannel*", InBoth, Gray | Mono},
    {Scope::Stream, "Format/PixelsJPG", Kind::Enum, "BGR*", InBoth, Color},
    {Scope::Stream, "Format/Interleaves", Kind::Enum, "Pixel*", InBoth, Color},
    {Scope::Stream, "Format/Alignments", Kind::Range, "1|1|1|1"},
    {Scope::Stream, "Format/JPEGTransfer", Kind::Enum, "Off|On*", InBoth, Color | Gray},
    {Scope::Stream, "Format/JPEGTransfer", Kind::Attrs, "Scope=DocumentSource", InBoth, Color | Gray},
    {Scope::Stream, "Format/Compressions", Kind::Enum, "None*|JPG", InBoth, Color | Gray},
    {Scope::Stream, "Format/Compressions", Kind::Enum, "None*", InBoth, Mono},
    {Scope::Stream, "Format/CompressionRatio", Kind::Range, "0|100|1|1|80", InBoth, Color | Gray},
    {Scope::Stream, "Format/CompressionSubSamping", Kind::Enum, "1|2*|4", InBoth, Color},
    {Scope::Stream, "Format/LineOrders", Kind::Enum, "TopDown*"},
    {Scope::Stream, "Format/PixelOrders", Kind::Enum, "LeftRight*|RightLeft"},
    {Scope::Stream, "Format/PixelGenders", Kind::Enum, "BlackIsZero*", InBoth, Color | Gray},
    {Scope::Stream, "Format/PixelGenders", Kind::Enum, "WhiteIsZero*", InBoth, Mono},
    {Scope::Stream, "Format/BitOrders", Kind::Enum, "MSBFirst*"},

    // Frame and resolutions.
    {Scope::Stream, "Frame", Kind::Attrs, "Scope=DocumentSource"},
    {Scope::Stream, "Frame", Kind::Children, "Top|Left|Width|Length"},
    {Scope::Stream, "Frame/Top", Kind::Plain, "0"},
    {Scope::Stream, "Frame/Left", Kind::Plain, "0"},
    {Scope::Stream, "Frame/Width", Kind::Plain, "8500"},
    {Scope::Stream, "Frame/Length", Kind::Plain, "11000"},
    {Scope::Stream, "Frame/Top", Kind::Attrs, "Default=0|OverScan!", In110},
    {Scope::Stream, "Frame/Left", Kind::Attrs, "Default=0|OverScan!", In110},
    {Scope::Stream, "Frame/Width", Kind::Attrs, "Default=8500|OverScan!", In110},
    {Scope::Stream, "Frame/Length", Kind::Attrs, "Default=11000|OverScan!", In110},
    {Scope::Stream, "Frame/Top", Kind::Attrs, "Default=0|OverScan=Auto", In111},
    {Scope::Stream, "Frame/Left", Kind::Attrs, "Default=0|OverScan=Auto", In111},
    {Scope::Stream, "Frame/Width", Kind::Attrs, "Default=8500|OverScan=Auto", In111},
    {Scope::Stream, "Frame/Length", Kind::Attrs, "Default=11000|OverScan=Auto", In111},
    {Scope::Stream, "Resolutions", Kind::Enum, "100|150|200|300*|400|500|600"},
    {Scope::Stream, "Resolutions", Kind::Attrs, "Scope=DocumentSource"},

    // ImageQuality.
    {Scope::Stream, "ImageQuality", Kind::Children,
     "Matrix|Gamma|Invert|Brightness|Contrast|GammaCorrection|Filters|Exposure|Highlight|Shadow|WhiteLevel|"
     "PredefinedWhiteLevels|ThinPaperWhiteLevel|ThickPaperWhiteLevel|RegularPaperWhiteLevel|BlackLevel|AutoBrightness|"
     "ImageEmphasis|ColorCorrection", In110, Color},
    {Scope::Stream, "ImageQuality", Kind::Children,
     "MaxLinesLimit|SplitLongDocDependent|Matrix|Gamma|Invert|Brightness|Contrast|GammaCorrection|Filters|Exposure|"
     "Highlight|Shadow|WhiteLevel|PredefinedWhiteLevels|ThinPaperWhiteLevel|ThickPaperWhiteLevel|RegularPaperWhiteLevel|"
     "BlackLevel|AutoBrightness|BackgroundRemoval|SmoothBackground|ImageEmphasis|ColorCorrection", In111, Color},
    {Scope::Stream, "ImageQuality", Kind::Children,
     "Matrix|Gamma|Invert|Brightness|Contrast|GammaCorrection|Filters|Exposure|Highlight|Shadow|WhiteLevel|"
     "PredefinedWhiteLevels|ThinPaperWhiteLevel|ThickPaperWhiteLevel|RegularPaperWhiteLevel|BlackLevel|WhiteFromPaper|"
     "AutoBrightness|ImageEmphasis|ColorCorrection|RedRed|RedGreen|RedBlue|GreenRed|GreenGreen|GreenBlue|BlueRed|"
     "BlueGreen|BlueBlue|RedTolerance|GreenTolerance|BlueTolerance", In110, Gray},
    {Scope::Stream, "ImageQuality", Kind::Children,
     "MaxLinesLimit|SplitLongDocDependent|Matrix|Gamma|Invert|Brightness|Contrast|GammaCorrection|Filters|Exposure|"
     "Highlight|Shadow|WhiteLevel|PredefinedWhiteLevels|ThinPaperWhiteLevel|ThickPaperWhiteLevel|RegularPaperWhiteLevel|"
     "BlackLevel|WhiteFromPaper|AutoBrightness|ImageEmphasis|ColorCorrection|RedRed|RedGreen|RedBlue|GreenRed|GreenGreen|"
     "GreenBlue|BlueRed|BlueGreen|BlueBlue|RedTolerance|GreenTolerance|BlueTolerance", In111, Gray},
    {Scope::Stream, "ImageQuality", Kind::Children,
     "Matrix|Gamma|Invert|Brightness|Contrast|GammaCorrection|Filters|Exposure|Highlight|Shadow|WhiteLevel|"
     "PredefinedWhiteLevels|ThinPaperWhiteLevel|ThickPaperWhiteLevel|RegularPaperWhiteLevel|BlackLevel|WhiteFromPaper|"
     "AutoBrightness|ImageEmphasis|Despeckle|DespeckleRadius|Threshold|BitDepthReductions|DynamicThresholdSensitivity|"
     "DT_HW_Brightness|DT_HW_Contrast|DT_HW_GammaCorrection|RedRed|RedGreen|RedBlue|GreenRed|GreenGreen|GreenBlue|"
     "BlueRed|BlueGreen|BlueBlue|RedTolerance|GreenTolerance|BlueTolerance", In110, Mono},
    {Scope::Stream, "ImageQuality", Kind::Children,
     "MaxLinesLimit|SplitLongDocDependent|Matrix|Gamma|Invert|Brightness|Contrast|GammaCorrection|Filters|Exposure|"
     "Highlight|Shadow|WhiteLevel|PredefinedWhiteLevels|ThinPaperWhiteLevel|ThickPaperWhiteLevel|RegularPaperWhiteLevel|"
     "BlackLevel|WhiteFromPaper|AutoBrightness|ImageEmphasis|Despeckle|DespeckleRadius|SmoothLine|Threshold|"
     "BitDepthReductions|AutoSeparationCharBrightness|DynamicThresholdSensitivity|DT_HW_Brightness|DT_HW_Contrast|"
     "DT_HW_GammaCorrection|RedRed|RedGreen|RedBlue|GreenRed|GreenGreen|GreenBlue|BlueRed|BlueGreen|BlueBlue|"
     "RedTolerance|GreenTolerance|BlueTolerance", In111, Mono},
    {Scope::Stream, "ImageQuality/MaxLinesLimit", Kind::Items,
     "Name=AutoBrightness,#text=0|Name=BackgroundRemoval,#text=0|Name=SmoothBackground,#text=0", In111, Color},
    {Scope::Stream, "ImageQuality/MaxLinesLimit", Kind::Items, "Name=AutoBrightness,#text=0", In111, Gray | Mono},
    {Scope::Stream, "ImageQuality/SplitLongDocDependent", Kind::Items,
     "Name=AutoBrightness,#text=true|Name=BackgroundRemoval,#text=true|Name=SmoothBackground,#text=true", In111, Color},
    {Scope::Stream, "ImageQuality/SplitLongDocDependent", Kind::Items, "Name=AutoBrightness,#text=true", In111, Gray | Mono},
    {Scope::Stream, "ImageQuality/Matrix/TwelveBitMatrix", Kind::Plain, "0x400 0x000 0x000 0x000 0x400 0x000 0x000 0x000 0x400", InBoth, Color},
    {Scope::Stream, "ImageQuality/Matrix/TwelveBitMatrix", Kind::Plain, "0x12B 0x24B 0x072 0x12B 0x24B 0x072 0x12B 0x24B 0x072", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/Gamma/EightBit", Kind::Children, "Red|Green|Blue", InBoth, Color},
    {Scope::Stream, "ImageQuality/Gamma/EightBit", Kind::Children, "Gray", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/Invert", Kind::Enum, "Off*", InBoth, Color},
    {Scope::Stream, "ImageQuality/Invert", Kind::Enum, "Off*|On", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/Brightness", Kind::Range, "1|255|1|128"},
    {Scope::Stream, "ImageQuality/Contrast", Kind::Range, "1|255|1|128"},
    {Scope::Stream, "ImageQuality/GammaCorrection", Kind::Range, "0.5|4.0|0.1|1.0"},
    {Scope::Stream, "ImageQuality/Filters", Kind::Enum, "None*", InBoth, Color},
    {Scope::Stream, "ImageQuality/Filters", Kind::Enum, "None*|Red|Green|Blue", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/Exposure", Kind::Children, "Red|Green|Blue"},
    {Scope::Stream, "ImageQuality/Exposure/Red", Kind::Range, "0|65535|1|100"},
    {Scope::Stream, "ImageQuality/Exposure/Green", Kind::Range, "0|65535|1|100"},
    {Scope::Stream, "ImageQuality/Exposure/Blue", Kind::Range, "0|65535|1|100"},
    {Scope::Stream, "ImageQuality/Highlight", Kind::Range, "0|255|1|255"},
    {Scope::Stream, "ImageQuality/Shadow", Kind::Range, "0|255|1|0"},
    {Scope::Stream, "ImageQuality/WhiteLevel", Kind::Range, "128|255|1|255"},
    {Scope::Stream, "ImageQuality/PredefinedWhiteLevels", Kind::Enum, "Default*|ThickPaper|RegularPaper|ThinPaper|Custom"},
    {Scope::Stream, "ImageQuality/ThinPaperWhiteLevel", Kind::Enum, "240*", InBoth, Color},
    {Scope::Stream, "ImageQuality/ThinPaperWhiteLevel", Kind::Enum, "230*", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/ThickPaperWhiteLevel", Kind::Enum, "250*"},
    {Scope::Stream, "ImageQuality/RegularPaperWhiteLevel", Kind::Enum, "245*", InBoth, Color},
    {Scope::Stream, "ImageQuality/RegularPaperWhiteLevel", Kind::Enum, "240*", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/BlackLevel", Kind::Range, "0|127|1|0"},
    {Scope::Stream, "ImageQuality/WhiteFromPaper", Kind::Enum, "Off*|On", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/AutoBrightness", Kind::Enum, "Off*|On"},
    {Scope::Stream, "ImageQuality/AutoBrightness", Kind::Attrs, "Scope=DocumentSource|MaxLenMils=14000|MaxLen!", In110},
    {Scope::Stream, "ImageQuality/AutoBrightness", Kind::Attrs, "Scope=DocumentSource|MaxLen=0|MaxLenMils!", In111},
    {Scope::Stream, "ImageQuality/BackgroundRemoval", Kind::Enum, "Off*|On", In111, Color},
    {Scope::Stream, "ImageQuality/BackgroundRemoval", Kind::Attrs, "MaxLen=0", In111, Color},
    {Scope::Stream, "ImageQuality/SmoothBackground", Kind::Enum, "Off*|On", In111, Color},
    {Scope::Stream, "ImageQuality/SmoothBackground", Kind::Attrs, "MaxLen=0", In111, Color},
    {Scope::Stream, "ImageQuality/ImageEmphasis", Kind::Enum, "None|Low|Medium|High*|Smooth|Auto", InBoth, Color | Gray},
    {Scope::Stream, "ImageQuality/ImageEmphasis", Kind::Enum, "None*|Low|Medium|High|Smooth|Auto", InBoth, Mono},
    {Scope::Stream, "ImageQuality/ColorCorrection", Kind::Enum, "Linear|Download*|CRT|sRGB", InBoth, Color},
    {Scope::Stream, "ImageQuality/ColorCorrection", Kind::Enum, "Linear|Download*|CRT", InBoth, Gray},
    {Scope::Stream, "ImageQuality/Despeckle", Kind::Enum, "Off*|On", InBoth, Mono},
    {Scope::Stream, "ImageQuality/DespeckleRadius", Kind::Range, "1|6|1|3", InBoth, Mono},
    {Scope::Stream, "ImageQuality/SmoothLine", Kind::Children, "IsEnabled|SmoothLinePattern|SmoothLinePixelType", In111, Mono},
    {Scope::Stream, "ImageQuality/SmoothLine/IsEnabled", Kind::Enum, "Off*|On", In111, Mono},
    {Scope::Stream, "ImageQuality/SmoothLine/SmoothLinePattern", Kind::Range, "1|2|1|2", In111, Mono},
    {Scope::Stream, "ImageQuality/SmoothLine/SmoothLinePixelType", Kind::Enum, "Black|White|Both*", In111, Mono},
    {Scope::Stream, "ImageQuality/Threshold", Kind::Range, "0|255|1|128", InBoth, Mono},
    {Scope::Stream, "ImageQuality/BitDepthReductions", Kind::Enum,
     "Threshold|ErrorDiffusion|Dynamic*|Bayer|Halftone|TextAndGraphics(ED)|TextAndGraphics(Bayer)|TextAndGraphics(Halftone)", InBoth, Mono},
    {Scope::Stream, "ImageQuality/AutoSeparationCharBrightness", Kind::Range, "1|5|1|3", In111, Mono},
    {Scope::Stream, "ImageQuality/DynamicThresholdSensitivity", Kind::Range, "1|14|1|14", InBoth, Mono},
    {Scope::Stream, "ImageQuality/DT_HW_Brightness", Kind::Range, "0|255|1|128", InBoth, Mono},
    {Scope::Stream, "ImageQuality/DT_HW_Contrast", Kind::Range, "0|255|1|128", InBoth, Mono},
    {Scope::Stream, "ImageQuality/DT_HW_GammaCorrection", Kind::Range, "0.5|4.0|0.1|1.0", InBoth, Mono},
    {Scope::Stream, "ImageQuality/RedRed", Kind::Range, "0|255|1|255", InBoth, Gray},
    {Scope::Stream, "ImageQuality/RedRed", Kind::Range, "0|255|1|220", InBoth, Mono},
    {Scope::Stream, "ImageQuality/RedGreen", Kind::Range, "0|255|1|0", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/RedBlue", Kind::Range, "0|255|1|0", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/GreenRed", Kind::Range, "0|255|1|0", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/GreenGreen", Kind::Range, "0|255|1|155", InBoth, Gray},
    {Scope::Stream, "ImageQuality/GreenGreen", Kind::Range, "0|255|1|80", InBoth, Mono},
    {Scope::Stream, "ImageQuality/GreenBlue", Kind::Range, "0|255|1|0", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/BlueRed", Kind::Range, "0|255|1|0", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/BlueGreen", Kind::Range, "0|255|1|0", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/BlueBlue", Kind::Range, "0|255|1|145", InBoth, Gray},
    {Scope::Stream, "ImageQuality/BlueBlue", Kind::Range, "0|255|1|70", InBoth, Mono},
    {Scope::Stream, "ImageQuality/RedTolerance", Kind::Range, "0|100|1|50", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/GreenTolerance", Kind::Range, "0|100|1|50", InBoth, Gray | Mono},
    {Scope::Stream, "ImageQuality/BlueTolerance", Kind::Range, "0|100|1|50", InBoth, Gray | Mono},
};
// clang-format on

struct StreamPlace {
    const char* source;
    const char* id;
    Streams kind;
};

const StreamPlace kStreams[] = {
    {"Front1", "Color1", Color}, {"Front1", "Gray1", Gray}, {"Front1", "Mono1", Mono},
    {"Back1", "Color2", Color},  {"Back1", "Gray2", Gray},  {"Back1", "Mono2", Mono},
};

std::string Join(const std::string& base, const char* path) {
    return *path == 0 ? base : base + "/" + path;
}

std::string ImageSourcePath(const char* id) {
    return std::string(kFeeder) + "/ImageSources/List/Item[@ID='" + id + "']";
}

// The absolute paths a row stands for.
std::vector<std::string> PathsOf(const Row& row) {
    switch (row.scope) {
    case Scope::Root:
        return {row.path};
    case Scope::Feeder:
        return {Join(kFeeder, row.path)};
    case Scope::ImageSource:
        return {Join(ImageSourcePath("Front1"), row.path), Join(ImageSourcePath("Back1"), row.path)};
    case Scope::Stream:
        break;
    }
    std::vector<std::string> paths;
    for (const StreamPlace& stream : kStreams) {
        if ((row.streams & stream.kind) != 0) {
            const std::string base =
                ImageSourcePath(stream.source) + "/Streams/List/Item[@ID='" + stream.id + "']";
            paths.push_back(Join(base, row.path));
        }
    }
    return paths;
}

std::string Described(const std::vector<std::string>& parts, char separator = '|') {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : std::string(1, separator)) + part;
    }
    return text;
}

void CheckEnum(const XmlNode& setting, const Row& row) {
    const std::vector<XmlNode> values = Select(setting, "Enum/Value");
    std::vector<std::string> seen;
    for (const XmlNode& value : values) {
        const bool current = AttributeOf(value, u"IsCurrent") == u"true";
        const bool isDefault = AttributeOf(value, u"IsDefault") == u"true";
        EXPECT_EQ(current, isDefault) << "value " << Narrow(TextOf(value));
        seen.push_back(Narrow(TextOf(value)) + (current ? "*" : ""));
    }
    EXPECT_EQ(Described(seen), row.values);
    EXPECT_EQ(Select(setting, "Enum").size(), 1u);
}

void CheckRange(const XmlNode& setting, const Row& row) {
    const std::vector<std::string> expected = Split(row.values);
    ASSERT_GE(expected.size(), 4u);
    const std::vector<XmlNode> values = Select(setting, "Range/Value");
    ASSERT_EQ(values.size(), 1u);
    std::vector<std::string> seen;
    for (const char16_t* name : {u"Minimum", u"Maximum", u"Step", u"Default"}) {
        seen.push_back(Narrow(AttributeOf(values[0], name).value_or(u"<none>")));
    }
    seen.push_back(Narrow(TextOf(values[0])));
    const std::string current = expected.size() > 4 ? expected[4] : expected[3];
    EXPECT_EQ(Described(seen), Described({expected[0], expected[1], expected[2], expected[3], current}));
}

void CheckAttributes(const XmlNode& element, const Row& row) {
    for (const std::string& check : Split(row.values)) {
        if (check.back() == '!') {
            const std::string name = check.substr(0, check.size() - 1);
            EXPECT_FALSE(AttributeOf(element, Wide(name)).has_value()) << name << " should be absent";
            continue;
        }
        const std::size_t equals = check.find('=');
        ASSERT_NE(equals, std::string::npos) << check;
        const auto value = AttributeOf(element, Wide(check.substr(0, equals)));
        ASSERT_TRUE(value.has_value()) << check;
        EXPECT_EQ(Narrow(*value), check.substr(equals + 1));
    }
}

void CheckItems(const XmlNode& setting, const Row& row) {
    std::vector<std::string> seen;
    for (const XmlNode& item : Select(setting, "List/Item")) {
        std::vector<std::string> parts = AttributesOf(item);
        const std::string text = Narrow(TextOf(item));
        if (!text.empty() && Select(item, "*").empty()) {
            parts.push_back("#text=" + text);
        }
        seen.push_back(Described(parts, ','));
    }
    EXPECT_EQ(Described(seen), row.values);
    EXPECT_EQ(Select(setting, "List").size(), 1u);
}

void CheckRow(const SupportedDocument& document, const Row& row, const std::string& path) {
    const std::vector<XmlNode> found = Select(document.dom.AsNode(), path);
    if (row.kind == Kind::Absent) {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u) << "the element is missing or not unique";
    const XmlNode& element = found.front();
    switch (row.kind) {
    case Kind::Enum:
        CheckEnum(element, row);
        break;
    case Kind::Range:
        CheckRange(element, row);
        break;
    case Kind::Plain:
        EXPECT_TRUE(Select(element, "*").empty()) << "a plain value holds elements";
        EXPECT_EQ(Narrow(TextOf(element)), row.values);
        break;
    case Kind::Attrs:
        CheckAttributes(element, row);
        break;
    case Kind::Items:
        CheckItems(element, row);
        break;
    case Kind::Children:
        EXPECT_EQ(Described(ChildElementNames(element)), row.values);
        break;
    case Kind::Absent:
        break;
    }
}

TEST(SupportedSettingsTable, EveryRowHoldsInTheDocumentsItNames) {
    for (const int id : {110, 111}) {
        const SupportedDocument& document = Document(id);
        ASSERT_FALSE(document.text.empty()) << "resource " << id << " did not load";
        for (const Row& row : kRows) {
            if ((row.docs & (id == 110 ? In110 : In111)) == 0) {
                continue;
            }
            for (const std::string& path : PathsOf(row)) {
                SCOPED_TRACE(std::to_string(id) + " " + path);
                CheckRow(document, row, path);
            }
        }
    }
}

// Everything that only 111 holds is absent from 110: the rows marked 111 name nothing there.
TEST(SupportedSettingsTable, RowsOfOneDocumentAreAbsentFromTheOther) {
    const SupportedDocument& standard = Document(110);
    ASSERT_FALSE(standard.text.empty());
    for (const Row& row : kRows) {
        if (row.docs != In111 || row.kind == Kind::Children || row.kind == Kind::Attrs) {
            continue;
        }
        // Rows that only restate a setting that 110 holds with other values are not additions.
        bool alsoIn110 = false;
        for (const Row& other : kRows) {
            alsoIn110 = alsoIn110 || (other.docs == In110 && other.scope == row.scope &&
                                      std::string(other.path) == row.path && other.streams == row.streams);
        }
        if (alsoIn110) {
            continue;
        }
        for (const std::string& path : PathsOf(row)) {
            EXPECT_TRUE(Select(standard.dom.AsNode(), path).empty()) << path;
        }
    }
}

} // namespace
