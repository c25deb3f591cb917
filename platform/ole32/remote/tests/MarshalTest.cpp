// The call encoding on its own: what survives a round trip, and that every cut-short or hostile
// buffer fails to decode without reading past its end or leaking what it had read so far.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/ole32/remote/proxy_stub_registry.h"
#include "platform/oleaut32/automation_marshal.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"
#include "testing/com/localserver/LocalTestInterface.h"

namespace {

using platform::MarshalReader;
using platform::MarshalWriter;

// One of every value that crosses, written in one buffer.
std::vector<std::uint8_t> EncodeSample() {
    MarshalWriter writer;
    writer.PutU32(0xA5A5A5A5u);
    // A null BSTR is written as well as a real one, so that the decoder has to bring it back as
    // null.
    EXPECT_TRUE(platform::PutBstr(writer, nullptr));
    BSTR text = SysAllocString(u"XML");
    EXPECT_TRUE(platform::PutBstr(writer, text));
    SysFreeString(text);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I8;
    // A negative 64-bit value shows whether the sign and the full width survive.
    number.llVal = -5;
    EXPECT_TRUE(platform::PutVariant(writer, number));
    VARIANT bytes;
    VariantInit(&bytes);
    bytes.vt = VT_ARRAY | VT_UI1;
    // Three elements starting at index 2, so the valid indexes are 2 to 4. The unusual lower bound
    // shows that the bound itself crosses and is not rebuilt as 0.
    bytes.parray = SafeArrayCreateVector(VT_UI1, 2, 3);
    std::memcpy(bytes.parray->pvData, "abc", 3);
    EXPECT_TRUE(platform::PutVariant(writer, bytes));
    VariantClear(&bytes);
    return writer.Take();
}

// Decodes the sample; false as soon as anything fails. Frees everything it read.
bool DecodeSample(const std::uint8_t* data, std::size_t size) {
    MarshalReader reader(data, size);
    std::uint32_t marker = 0;
    // Starts as a non-null marker, so the later check proves that GetBstr stored null. It must not
    // be freed: after an early failure it may still hold the marker.
    BSTR null = reinterpret_cast<BSTR>(1);
    BSTR text = nullptr;
    VARIANT number;
    VARIANT bytes;
    VariantInit(&number);
    VariantInit(&bytes);
    // The reads follow the order of EncodeSample, and && stops at the first failure, leaving later
    // variables at their initial values. Complete comes last because it tells whether bytes are
    // left over.
    const bool ok = reader.GetU32(marker) && platform::GetBstr(reader, &null) &&
                    platform::GetBstr(reader, &text) && platform::GetVariant(reader, &number) &&
                    platform::GetVariant(reader, &bytes) && reader.Complete();
    if (ok) {
        EXPECT_EQ(marker, 0xA5A5A5A5u);
        EXPECT_EQ(null, nullptr);
        EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"XML");
        EXPECT_EQ(number.vt, VT_I8);
        EXPECT_EQ(number.llVal, -5);
        EXPECT_EQ(bytes.parray->rgsabound[0].lLbound, 2);
        EXPECT_EQ(std::memcmp(bytes.parray->pvData, "abc", 3), 0);
    }
    // Runs after failures too: SysFreeString accepts null and VariantClear accepts an empty
    // VARIANT. The VT_I8 number owns no memory and needs no clearing.
    SysFreeString(text);
    VariantClear(&bytes);
    return ok;
}

TEST(MarshalBufferTest, RoundTripsAndRefusesEveryShorterBuffer) {
    const std::vector<std::uint8_t> sample = EncodeSample();
    EXPECT_TRUE(DecodeSample(sample.data(), sample.size()));
    // Cuts the sample at each length from 0 to one byte short, so the end falls inside every field
    // once.
    for (std::size_t size = 0; size < sample.size(); ++size) {
        // A copy of exactly that size, so that ASan sees any read past it.
        const std::vector<std::uint8_t> cut(sample.begin(),
                                            sample.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(DecodeSample(cut.data(), cut.size())) << size;
    }
    // All values still decode here; only the reader's Complete check can refuse the extra byte.
    std::vector<std::uint8_t> longer = sample;
    longer.push_back(0);
    EXPECT_FALSE(DecodeSample(longer.data(), longer.size())) << "a trailing byte is no complete call";
}

TEST(MarshalBufferTest, RefusesHostileLengthsTypesAndFlags) {
    struct Case {
        const char* what;
        bool text; // a BSTR, else a byte array
        std::vector<std::uint8_t> bytes;
    };
    // The first case has presence flag 1 and a length of 0xFFFFFFFF with two bytes behind it; the
    // third has flag 1, lower bound 0 and a count of 9, also with two bytes behind it.
    const Case cases[] = {
        {"BSTR claiming 4 GB", true, {1, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"BSTR presence flag 2", true, {2}},
        {"array claiming more bytes than sent", false, {1, 0, 0, 0, 0, 9, 0, 0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        MarshalReader reader(c.bytes);
        BSTR text = nullptr;
        SAFEARRAY* array = nullptr;
        const bool ok = c.text ? platform::GetBstr(reader, &text) : platform::GetSafeArray(reader, &array);
        // A refused value must also leave the output pointer null, so the caller has nothing to
        // free.
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(text, nullptr) << c.what;
        EXPECT_EQ(array, nullptr) << c.what;
    }
    // Interface pointers, by-reference values, arrays of anything but bytes and an unknown type
    // must be refused in both directions.
    for (const VARTYPE type : {VARTYPE(VT_UNKNOWN), VARTYPE(VT_DISPATCH), VARTYPE(VT_BYREF | VT_I4),
                               VARTYPE(VT_ARRAY | VT_I4), VARTYPE(0x7FF)}) {
        MarshalWriter writer;
        writer.PutU16(type);
        // Eight payload bytes follow the type, so the reader is not simply handed a buffer that
        // ends after it.
        writer.PutU64(0);
        MarshalReader reader(writer.Bytes());
        VARIANT value;
        VariantInit(&value);
        EXPECT_FALSE(platform::GetVariant(reader, &value)) << type;
        EXPECT_EQ(value.vt, VT_EMPTY) << type;

        VARIANT outgoing;
        VariantInit(&outgoing);
        // Only the type is set and nothing is owned, so PutVariant has to refuse by type alone and
        // no VariantClear is needed.
        outgoing.vt = type;
        MarshalWriter refused;
        EXPECT_FALSE(platform::PutVariant(refused, outgoing)) << type;
    }
}

// The stub of a declared interface, called as the server calls it.
class StubTarget : public local_tests::TestLocalAdder {
public:
    // The target lives on the test's stack, so its reference methods return fixed values and do
    // not manage its lifetime.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
        ++calls;
        *sum = a + b;
        // A success code other than S_OK, so the method's own result in the answer can be told
        // apart from the stub's S_OK.
        return 12;
    }

    int calls = 0;
};

TEST(MarshalBufferTest, StubRunsOnlyCompleteCallsOfKnownSlots) {
    platform::RemoteInterfaceEntry entry;
    // Stops the test if the interface is not registered, because callStub would otherwise be a
    // null function pointer.
    ASSERT_TRUE(platform::FindRemoteInterface(IID_ITestLocal, &entry));
    StubTarget target;
    // Converted to the interface before it becomes void*, because the stub takes the interface
    // pointer and a void* can no longer be adjusted to a base class.
    void* object = static_cast<ITestLocal*>(&target);

    MarshalWriter arguments; // Add(2, 3, &sum)
    // Each [in] LONG takes four bytes, and the [out] pointer sends only a presence byte, which
    // makes nine bytes in all.
    arguments.PutU32(2);
    arguments.PutU32(3);
    arguments.PutU8(1);
    {
        MarshalReader in(arguments.Bytes());
        MarshalWriter out;
        ASSERT_EQ(entry.callStub(object, local_tests::AddCall::kSlot, in, out), S_OK);
        MarshalReader answer(out.Bytes());
        std::uint32_t result = 0;
        std::uint32_t sum = 0;
        // The answer holds the HRESULT first and then the output, 2 + 3 = 5, with nothing after
        // it.
        ASSERT_TRUE(answer.GetU32(result) && answer.GetU32(sum) && answer.Complete());
        EXPECT_EQ(result, 12u);
        EXPECT_EQ(sum, 5u);
    }
    // Eight of the nine bytes remain: both numbers are whole but the presence byte of sum is
    // missing.
    const std::vector<std::uint8_t> shortened(arguments.Bytes().begin(), arguments.Bytes().end() - 1);
    MarshalReader truncated(shortened);
    MarshalWriter ignored;
    EXPECT_EQ(entry.callStub(object, local_tests::AddCall::kSlot, truncated, ignored),
              platform::RPC_X_BAD_STUB_DATA_HR);
    // A fresh reader over the full arguments, so that slot 99 is the only thing wrong with this
    // call.
    MarshalReader unknownSlot(arguments.Bytes());
    EXPECT_EQ(entry.callStub(object, 99, unknownSlot, ignored), platform::RPC_S_PROCNUM_OUT_OF_RANGE_HR);
    // Only the first call reached Add; the truncated one and the one with the unknown slot were
    // refused before the method ran.
    EXPECT_EQ(target.calls, 1);
}

} // namespace
