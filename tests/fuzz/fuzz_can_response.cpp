// Feeds frames to the CAN multi-frame reassembly.
// Input: with bit 0 of the first byte clear, the rest is a list of frames, each
// a length byte (taken modulo 17) followed by that many bytes; every frame is
// parsed, whatever it holds. With bit 0 set, a well-formed message is cut into
// ISO-TP frames and delivered by a schedule read from the rest: each schedule
// byte delivers the next frame, drops it, delivers it twice, swaps it with the
// one after, or delivers it and then repeats one of the last six frames
// delivered for the first time. The message must then come out exactly as sent
// or not at all, and whole whenever no frame was dropped. (A sequence number
// has 4 bits: a repeat arriving much later than that cannot be told from a
// frame further on, so the schedule does not make one.)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "obd/link/byteconversion.h"
#include "obd/link/canresponse.h"

namespace {

void rawFrames(const uint8_t* data, size_t size)
{
    obd::CanResponse response;
    size_t position = 0;
    while (position < size) {
        const size_t length = data[position++] % 17;
        const size_t end = position + length < size ? position + length : size;
        const obd::ByteVector frame(data + position, data + end);
        position = end;
        const int occupied = response.parse(frame);
        if (occupied < -1 || occupied > static_cast<int>(frame.size()) || occupied == 0)
            __builtin_trap();
    }
    if (response.payload().size() > 0xFFF)
        __builtin_trap();
}

void scheduledMessage(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const size_t frames = 1 + data[0] % 40;
    const size_t length = 6 + 7 * frames - data[1] % 7;
    data += 2;
    size -= 2;

    obd::ByteVector message(length);
    for (size_t i = 0; i < length; ++i)
        message[i] = static_cast<unsigned char>(i * 7 + 3);
    std::vector<obd::ByteVector> consecutive;
    for (size_t k = 0; k < frames; ++k) {
        obd::ByteVector frame{static_cast<unsigned char>(0x20 | ((k + 1) & 0x0F))};
        const size_t begin = 6 + 7 * k;
        const size_t end = begin + 7 < length ? begin + 7 : length;
        frame.insert(frame.end(), message.begin() + begin, message.begin() + end);
        frame.resize(8, 0xAA);
        consecutive.push_back(frame);
    }

    std::vector<size_t> order;
    std::vector<size_t> firstTime;
    bool dropped = false;
    size_t step = 0;
    for (size_t k = 0; k < frames;) {
        const uint8_t op = step < size ? data[step] : 0;
        ++step;
        switch (op % 5) {
        case 0:
            order.push_back(k);
            firstTime.push_back(k++);
            break;
        case 1:
            dropped = true;
            ++k;
            break;
        case 2:
            order.push_back(k);
            order.push_back(k);
            firstTime.push_back(k++);
            break;
        case 3:
            if (k + 1 < frames) {
                order.insert(order.end(), {k + 1, k});
                firstTime.insert(firstTime.end(), {k + 1, k});
                k += 2;
            } else {
                order.push_back(k);
                firstTime.push_back(k++);
            }
            break;
        default: {
            order.push_back(k);
            firstTime.push_back(k++);
            const size_t back = (op >> 4) % 6;
            if (firstTime.size() > back)
                order.push_back(firstTime[firstTime.size() - 1 - back]);
            break;
        }
        }
    }

    obd::CanResponse response;
    obd::ByteVector first{static_cast<unsigned char>(0x10 | (length >> 8)), static_cast<unsigned char>(length & 0xFF)};
    first.insert(first.end(), message.begin(), message.begin() + 6);
    if (response.parse(first) != 8)
        __builtin_trap();
    for (size_t k : order)
        if (response.parse(consecutive[k]) != 8)
            __builtin_trap();

    const obd::ByteVector payload = response.payload();
    if (!payload.empty() && payload != message)
        __builtin_trap();
    if (!dropped && payload != message)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        scheduledMessage(data + 1, size - 1);
    else
        rawFrames(data + 1, size - 1);
    return 0;
}
