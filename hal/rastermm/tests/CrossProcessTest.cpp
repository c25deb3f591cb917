// The raster memory manager across real processes: blocks made here are filled by a peer that
// attaches by name, and every byte and field is read back here; blocks made while serving a
// client's call are that client's, and a third account cannot open them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hal/rastermm/tests/RasterMemoryFixture.h"
#include "hal/rastermm/tests/RasterPeerData.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/ScanLLD.h"
#include "interfaces/tests/PeerProcess.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/com_object.h"
#include "platform/ole32/local_server.h"
#include "platform/text/unicode.h"

namespace {

using rastermm_tests::Make;
using rastermm_tests::RasterMemoryTest;
using rastermm_tests::Text;

// Runs the raster blocks between this process and peers started under chosen accounts. In the
// first test the blocks are made here and a peer is given their name. In the accounts tests a peer
// calls the HAL class registered here, whose Control allocates blocks during that call and replies
// with the buffer's name. Control leaves the blocks in g_made, where the test checks them through
// ExpectFilled and TearDown releases them. The peers report by exit code and printed lines, which
// the tests compare exactly or by prefix.
constexpr unsigned kClientUid = 65534;
constexpr unsigned kThirdUid = 65533;

// The raster blocks made for callers, kept until the test ends.
std::vector<IRasterBlocks*> g_made;

// A HAL that answers KRNHAL_CC_ALLOCATE_RBLOCKS as the service does: "MemSize" and "BlockSize"
// from the request, the buffer's name in the reply.
class TestRasterHal : public platform::DispatchWithoutTypeInfo<IKRNHAL>, public platform::ComObjectRoot {
public:
    HRESULT STDMETHODCALLTYPE LockScanner(LONG, LONG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Read(BSTR, BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT*, VARIANT*) override {
        if (lCC != KRNHAL_CC_ALLOCATE_RBLOCKS || strXMLIn == nullptr) {
            return E_NOTIMPL;
        }
        const std::string request =
            platform::Utf16ToUtf8(std::u16string_view(strXMLIn, SysStringLen(strXMLIn)));
        // A tag that is absent reads as 0, which the block size check below turns into
        // E_INVALIDARG.
        const ULONGLONG memSize = Number(request, "<MemSize>");
        const ULONGLONG blockSize = Number(request, "<BlockSize>");
        IRasterBlocks* blocks = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                                      reinterpret_cast<void**>(&blocks));
        if (FAILED(hr)) {
            return hr;
        }
        // Stored before the allocation is tried, so TearDown releases the object even when this
        // call goes on to fail.
        g_made.push_back(blocks);
        // Zero is tested first because the block size is the divisor. The division drops any
        // remainder: 1048576 bytes in blocks of 262144 make 4 blocks. When the size is 0, hr still
        // holds the success of CoCreateInstance, hence the choice of result on the next line.
        if (blockSize == 0 || (hr = blocks->AllocateBlocks(blockSize, memSize / blockSize)) != S_OK) {
            return FAILED(hr) ? hr : E_INVALIDARG;
        }
        IUnknown* shared = nullptr;
        IMMName* named = nullptr;
        BSTR name = nullptr;
        // The buffer is handed out as a plain IUnknown, so its name needs a second interface. Both
        // references are released below; the blocks in g_made keep the buffer alive for the client
        // to open.
        blocks->get_SharedBuffer(&shared);
        shared->QueryInterface(IID_IMMName, reinterpret_cast<void**>(&named));
        named->get_Name(&name);
        const std::u16string reply =
            u"<Buffer><Name>" + std::u16string(name, SysStringLen(name)) + u"</Name></Buffer>";
        *strXMLOut = SysAllocString(reply.c_str());
        SysFreeString(name);
        named->Release();
        shared->Release();
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_IKRNHAL) ? static_cast<IKRNHAL*>(this) : nullptr;
    }

private:
    static ULONGLONG Number(const std::string& text, const std::string& tag) {
        // The number is read from just behind the first match of the tag, and stoull stops at the
        // first character that is not a digit. "<MemSize>1048576</MemSize>" gives 1048576. A tag
        // followed by no number makes stoull throw.
        const std::size_t at = text.find(tag);
        return at == std::string::npos ? 0 : std::stoull(text.substr(at + tag.size()));
    }
};

// Checks every byte, count and field the peer's fill leaves in the blocks.
void ExpectFilled(IRasterBlocks* blocks) {
    IRasterBlock* descriptor = nullptr;
    // One descriptor serves the whole loop: it answers for whichever block is current, so MoveNext
    // also changes what its getters return.
    ASSERT_EQ(blocks->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&descriptor)), S_OK);
    ULONGLONG size = 0;
    ULONGLONG count = 0;
    blocks->get_BlockSize(&size);
    blocks->get_BlockCount(&count);
    // The position belongs to this object and not to the peer, so the walk has to start by going
    // to the first block.
    ASSERT_EQ(blocks->MoveFirst(), S_OK);
    for (ULONGLONG index = 0; index < count; ++index) {
        ULONGLONG used = 0;
        ASSERT_EQ(blocks->get_BytesUsed(&used), S_OK);
        EXPECT_EQ(used, rastermm_tests::BytesFor(index, size)) << "block " << index;
        BYTE* region = nullptr;
        ASSERT_EQ(blocks->MapBlock(0, used, &region), S_OK);
        std::size_t wrong = 0;
        for (ULONGLONG i = 0; i < used; ++i) {
            // Mismatches are counted and checked once per block, so a bad fill gives one failure
            // instead of one for each byte.
            wrong += region[i] != rastermm_tests::ByteAt(index, i) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << "block " << index;
        blocks->UnmapBlock(region);
        LONG value = 0;
        descriptor->get_Page(&value);
        // Page numbers start at 1 while blocks are counted from 0. For three blocks the pages are
        // 1, 2 and 3, and the sides below are 0, 1 and 2.
        EXPECT_EQ(value, static_cast<LONG>(index) + 1);
        descriptor->get_Side(&value);
        EXPECT_EQ(value, static_cast<LONG>(index % 3));
        descriptor->get_BytesPerLine(&value);
        EXPECT_EQ(value, static_cast<LONG>(used));
        descriptor->get_SessionBoundary(&value);
        EXPECT_EQ(value, static_cast<LONG>(index) + 1);
        descriptor->get_ErrorCode(&value);
        // Only the last block carries an error code, which shows that the field is kept per block.
        EXPECT_EQ(value, index + 1 == count ? 68 : 0);
        // With three blocks, the moves from 0 and 1 succeed and the move from 2 answers S_FALSE.
        EXPECT_EQ(blocks->MoveNext(), index + 1 < count ? S_OK : S_FALSE);
    }
    LONG boundary = 0;
    EXPECT_EQ(blocks->get_SessionBoundary(&boundary), S_OK);
    EXPECT_EQ(boundary, kBoundaryJobEnd);
    descriptor->Release();
}

// Returns the name in UTF-8, as the peer's arguments and output use it. It is a copy, so it stays
// valid after both references are released.
std::string NameOfBlocks(IRasterBlocks* blocks) {
    IUnknown* shared = nullptr;
    IVBuffer* buffer = nullptr;
    EXPECT_EQ(blocks->get_SharedBuffer(&shared), S_OK);
    EXPECT_EQ(shared->QueryInterface(IID_IVBuffer, reinterpret_cast<void**>(&buffer)), S_OK);
    const std::string name = platform::Utf16ToUtf8(rastermm_tests::NameOf(buffer));
    buffer->Release();
    shared->Release();
    return name;
}

// The exit code is asserted before the contents, so a peer that failed shows its own output
// instead of a run of wrong bytes. The blocks are held here until the check is done, which keeps
// the section alive after the peer has exited.
TEST_F(RasterMemoryTest, APeerFillsTheBlocksAndEveryByteAndFieldComesBack) {
    IRasterBlocks* blocks = Make<IRasterBlocks>(CLSID_RasterBlocks);
    ASSERT_EQ(blocks->AllocateBlocks(65536, 3), S_OK);
    const peer_process::Result peer = peer_process::Run(KRN_RASTERMM_PEER, {"fill", NameOfBlocks(blocks)});
    ASSERT_EQ(peer.exitCode, 0) << peer.output;
    EXPECT_EQ(peer.output, "next=1\n") << "moving past the last block answers S_FALSE";
    ExpectFilled(blocks);
    blocks->Release();
}

// Root only: the peers play a client account and a third one.
class RasterAccountsTest : public RasterMemoryTest {
protected:
    void SetUp() override {
        // The skip returns before the base SetUp, so COM is not initialized in that case; TearDown
        // still runs and has to allow for it.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to run peers as other users";
        }
        RasterMemoryTest::SetUp();
        // Peers under other accounts must be able to enter the prefix folder and read from it.
        ASSERT_EQ(::chmod(platform::PrefixFolder().c_str(), 0755), 0);
    }
    void TearDown() override {
        // The blocks are released before the base TearDown, which unloads unused libraries and
        // uninitializes COM.
        for (IRasterBlocks* blocks : g_made) {
            blocks->Release();
        }
        g_made.clear();
        // Repeats the condition from SetUp: after a skip there is no CoInitializeEx for
        // CoUninitialize to balance.
        if (::geteuid() == 0) {
            RasterMemoryTest::TearDown();
        }
    }
};

TEST_F(RasterAccountsTest, BlocksMadeForAClientAreThatClientsAlone) {
    ASSERT_TRUE(krn_interfaces::RegisterKRNHALRemoting());
    // The factory is given this object's address, so it must outlive the factory's release at the
    // end of the test.
    platform::ServerLocks locks;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(platform::ClassFactory::Create(&platform::ComObject<TestRasterHal>::Create, &locks,
                                             IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(rastermm_tests::CLSID_TestRasterHal, factory, CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);

    // The client asks the HAL for its blocks, so they are allocated here while its call is being
    // served. That is what grants its account access to the section.
    const peer_process::Result client = peer_process::Run(KRN_RASTERMM_PEER, {"hal-fill"}, kClientUid);
    ASSERT_EQ(client.exitCode, 0) << client.output;
    // Exactly one request is expected, which makes g_made[0] the client's blocks.
    ASSERT_EQ(g_made.size(), 1u);
    const std::string name = NameOfBlocks(g_made[0]);
    EXPECT_EQ(client.output, "name=" + name + "\nnext=1\n");
    ExpectFilled(g_made[0]);

    // This peer knows the right name, so only its account stands in the way. It exits with 0 even
    // though the open fails, and the error is found in what it prints.
    const peer_process::Result third = peer_process::Run(KRN_RASTERMM_PEER, {"open", name}, kThirdUid);
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_EQ(third.output, "error=5\n") << "ERROR_ACCESS_DENIED";

    // The class is revoked first, so no new call can arrive while the server stops and the factory
    // goes away.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    platform::StopLocalServer();
    factory->Release();
}

// The same base name is used under two accounts. Both names begin with "Global\Meta." but must
// differ after that, and knowing the full name does not help the other account to open the buffer.
TEST_F(RasterAccountsTest, AnotherUsersMetaBufferIsABufferOfItsOwn) {
    IVBuffer* mine = Make<IVBuffer>(CLSID_VBuffer);
    ASSERT_EQ(mine->Create(0x100000, Text(u"Meta")), S_OK);
    const std::string name = platform::Utf16ToUtf8(rastermm_tests::NameOf(mine));
    const peer_process::Result other = peer_process::Run(KRN_RASTERMM_PEER, {"meta"}, kClientUid);
    ASSERT_EQ(other.exitCode, 0) << other.output;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(other.output.rfind("name=Global\\Meta.", 0), 0u) << other.output;
    EXPECT_NE(other.output, "name=" + name + "\n");
    // And this buffer, made outside any call, is not the other user's to open.
    const peer_process::Result open = peer_process::Run(KRN_RASTERMM_PEER, {"open", name}, kClientUid);
    EXPECT_EQ(open.output, "error=5\n");
    mine->Release();
}

} // namespace
