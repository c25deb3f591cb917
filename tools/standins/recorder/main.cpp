// The recording stand-in of the firmware updater and the maintenance utility: records how it was
// started and exits as the test told it (RecorderFiles.h).
#include <string>
#include <vector>

#include "ExitControl.h"
#include "StartRecord.h"

int main(int argc, char** argv) {
    const std::string program = recorder::ProgramFileName();
    const std::vector<std::string> arguments(argv, argv + argc);
    if (!recorder::AppendRecord(program, recorder::DescribeStart(arguments))) {
        return 98;
    }
    return recorder::FollowControl(program);
}
