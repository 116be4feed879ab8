#pragma once
// Erasing the tag's TDR and debug areas (command 0xF2).

namespace morvane {

class DownloadHost;
class TagLink;

// Sends the erase and reads the tag's answer, reporting it on the status pane
// as "Reset Flash; <answer>". Firmware from 200 acknowledges with one byte;
// older firmware answers with text, which must say "OK".
bool SendFlashErase(TagLink& link, DownloadHost& host);

}  // namespace morvane
