// The framing of every engine command on the two bulk pipes: a command block on the bulk-out
// pipe, an optional data phase behind a data header (either direction), and a status block on
// the bulk-in pipe. Multi-byte fields are big-endian.
#pragma once

#include "platform/winapi/types.h"

// Host to device, one per command.
struct CommandBlock {
    BYTE BlockLength[4]; // 0x00000018
    BYTE BlockType[2];   // 0x0001
    BYTE BlockTag[2];    // 0x9000
    BYTE Reserved[4];
    BYTE CDB[12]; // zero-padded
};
static_assert(sizeof(CommandBlock) == 24);

// In front of the data of a data phase, in both directions.
struct DataHeader {
    BYTE TotalLength[4]; // data bytes + 12
    BYTE BlockType[2];   // 0x0002
    BYTE BlockTag[2];    // 0xB000
    BYTE Reserved[4];
};
static_assert(sizeof(DataHeader) == 12);

// Device to host, ends every command.
struct StatusBlock {
    BYTE Reserved[12];
    BYTE Status[4]; // big-endian; its last byte is the SCSI status
};
static_assert(sizeof(StatusBlock) == 16);

constexpr DWORD COMMAND_BLOCK_LENGTH = 24;
constexpr WORD COMMAND_BLOCK_TYPE = 0x0001;
constexpr WORD COMMAND_BLOCK_TAG = 0x9000;
constexpr DWORD DATA_HEADER_LENGTH = 12;
constexpr WORD DATA_HEADER_TYPE = 0x0002;
constexpr WORD DATA_HEADER_TAG = 0xB000;
constexpr DWORD STATUS_BLOCK_LENGTH = 16;
constexpr DWORD MAX_CDB_LENGTH = 12;

// SCSI status bytes; any other value counts as good.
constexpr BYTE SCSI_STATUS_GOOD = 0x00;
constexpr BYTE SCSI_STATUS_CHECK_CONDITION = 0x02;
constexpr BYTE SCSI_STATUS_BUSY = 0x08;

// The directions of a command's data phase.
constexpr DWORD SCSI_DIRECTION_NONE = 0;
constexpr DWORD SCSI_DIRECTION_READ = 1;  // device to host
constexpr DWORD SCSI_DIRECTION_WRITE = 2; // host to device
