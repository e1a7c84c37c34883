/*
 * Performs one test read of a Modbus read rule over TCP with libmodbus and turns the outcome into
 * text. read_rule_once checks the rule's range and opens a fresh connection for the single
 * request. It sets the time-out for the response and for each byte, reads bits or registers by the
 * rule's data kind, and maps errno after a failure to words through read_failure or
 * connect_failure. Register values pass through apply_swaps, and result_line with values_text
 * renders the rule and its values on one line.
 */
#include "net/modbus_probe.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <modbus.h>
#include <utility>

namespace kt {

namespace {

// Deleter for ModbusPtr: closes the socket and then frees the context, so every return of
// read_rule_once after the context exists releases the connection.
struct ModbusClose {
    void operator()(modbus_t* ctx) const {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using ModbusPtr = std::unique_ptr<modbus_t, ModbusClose>;

// A failed result: ok is false, there are no values, and response stays at zero.
ModbusReadResult failed(std::string why) {
    return {false, {}, std::move(why)};
}

std::string ms_text(std::chrono::milliseconds timeout) {
    return std::to_string(timeout.count()) + " ms";
}

// The device's exception codes by the names the protocol gives them.
const char* exception_name(int code) {
    // Returns null for every code that is not a Modbus exception, which lets read_failure go on to
    // the transport errors.
    switch (code) {
    case EMBXILFUN:
        return "Modbus exception 1: illegal function";
    case EMBXILADD:
        return "Modbus exception 2: illegal data address";
    case EMBXILVAL:
        return "Modbus exception 3: illegal data value";
    case EMBXSFAIL:
        return "Modbus exception 4: device failure";
    case EMBXACK:
        return "Modbus exception 5: acknowledge (the device is still busy with it)";
    case EMBXSBUSY:
        return "Modbus exception 6: device busy";
    case EMBXNACK:
        return "Modbus exception 7: negative acknowledge";
    case EMBXMEMPAR:
        return "Modbus exception 8: memory parity error";
    case EMBXGPATH:
        return "Modbus exception 10: gateway path unavailable";
    case EMBXGTAR:
        return "Modbus exception 11: gateway target failed to respond";
    default:
        return nullptr;
    }
}

// Exceptions are tested first because libmodbus reports them through errno like system errors.
// Frame errors (bad data, bad CRC, missing data, bad exception code) are grouped as an answer that
// is not valid Modbus.
std::string read_failure(int error, std::chrono::milliseconds timeout) {
    if (const char* name = exception_name(error))
        return name;
    switch (error) {
    case ETIMEDOUT:
        return "time-out, no answer within " + ms_text(timeout);
    case ECONNRESET:
    case EPIPE:
        return "the device closed the connection";
    case EMBBADDATA:
    case EMBBADCRC:
    case EMBMDATA:
    case EMBBADEXC:
        return std::string("the answer is not valid Modbus (") + modbus_strerror(error) + ")";
    case EMBBADSLAVE:
        return "the answer came from another slave ID";
    default:
        return modbus_strerror(error);
    }
}

// EINPROGRESS counts as a time-out: a connect still pending when the time-out ends has not reached
// the device.
std::string connect_failure(int error, std::chrono::milliseconds timeout) {
    switch (error) {
    case ECONNREFUSED:
        return "connection refused (nothing listens on that port)";
    case ETIMEDOUT:
    case EINPROGRESS:
        return "time-out, no connection within " + ms_text(timeout);
    case ENETUNREACH:
    case EHOSTUNREACH:
        return "the device's network cannot be reached from this PC";
    default:
        return std::string("no connection (") + modbus_strerror(error) + ")";
    }
}

// Splits milliseconds into libmodbus's seconds and microseconds, so 1500 ms gives 1 s and 500000
// µs. The same value bounds the whole response and the gap between bytes.
void set_timeout(modbus_t* ctx, std::chrono::milliseconds timeout) {
    const auto sec = static_cast<std::uint32_t>(timeout.count() / 1000);
    const auto usec = static_cast<std::uint32_t>((timeout.count() % 1000) * 1000);
    modbus_set_response_timeout(ctx, sec, usec);
    modbus_set_byte_timeout(ctx, sec, usec);
}

// "0x", four hex digits and the terminator take seven bytes, so every 16-bit value fits; 258
// becomes 0x0102.
std::string hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(v));
    return text;
}

} // namespace

// The empty string is reached only for a value outside the four enumerators.
const char* data_name(ModbusData data) {
    switch (data) {
    case ModbusData::CoilStatus:
        return "Coil Status";
    case ModbusData::InputStatus:
        return "Input Status";
    case ModbusData::HoldingRegister:
        return "Holding Register";
    case ModbusData::InputRegister:
        return "Input Register";
    }
    return "";
}

// Relies on the enumerator order: CoilStatus (0) gives function 1, InputRegister (3) gives
// function 4.
int function_code(ModbusData data) {
    return static_cast<int>(data) + 1;
}

// Bytes are swapped first, then words: [0x0102, 0x0304] with both flags set becomes [0x0201,
// 0x0403], then [0x0403, 0x0201]. The word loop needs i + 1 < size, so with three registers the
// third stays in place.
std::vector<std::uint16_t> apply_swaps(std::vector<std::uint16_t> registers, bool swap, bool swap_word) {
    if (swap)
        for (std::uint16_t& r : registers)
            r = static_cast<std::uint16_t>((r >> 8) | (r << 8));
    if (swap_word)
        for (std::size_t i = 0; i + 1 < registers.size(); i += 2)
            std::swap(registers[i], registers[i + 1]);
    return registers;
}

// Values from 1 to 60000 ms pass unchanged with no note. 0 or a negative value becomes 1 ms and
// 90000 becomes 60000, each with a note that quotes the configured number.
AdjustedValue modbus_timeout_for_test(int configured_ms) {
    constexpr int Least_Ms = 1;
    constexpr int Most_Ms = 60000;
    if (configured_ms >= Least_Ms && configured_ms <= Most_Ms)
        return {configured_ms, {}};
    const std::string was = "the Modbus time-out of " + std::to_string(configured_ms) + " ms";
    if (configured_ms < Least_Ms)
        return {Least_Ms, was + " cannot be waited for; the test uses " + std::to_string(Least_Ms) + " ms"};
    return {Most_Ms, was + " is longer than a test waits for one answer; the test uses " +
                         std::to_string(Most_Ms) + " ms"};
}

ModbusReadResult read_rule_once(const ModbusReadRule& rule, std::chrono::milliseconds timeout,
                                const ProbeControl& control) {
    // A cancel seen here stops the read before any connection is made; once the read has started,
    // it is not interrupted.
    if (control.cancelled())
        return failed("cancelled");
    const bool bits = rule.data == ModbusData::CoilStatus || rule.data == ModbusData::InputStatus;
    // libmodbus caps bit reads and register reads at different counts, and the address must fit
    // the 16-bit Modbus address space; a rule outside these limits is refused before connecting.
    const int max_points = bits ? MODBUS_MAX_READ_BITS : MODBUS_MAX_READ_REGISTERS;
    if (rule.points < 1 || rule.points > max_points || rule.address < 0 || rule.address > 65535)
        return failed("the rule's address or number of points is out of range");
    ModbusPtr ctx(modbus_new_tcp(rule.ip_address.c_str(), rule.port));
    if (!ctx)
        return failed("the device address cannot be used");
    // libmodbus checks the slave ID here, before the connection is opened.
    if (modbus_set_slave(ctx.get(), rule.slave_id) == -1)
        return failed("the slave ID cannot be used");
    set_timeout(ctx.get(), timeout);
    // errno is read right after the failed call, before anything else can overwrite it.
    if (modbus_connect(ctx.get()) == -1)
        return failed(connect_failure(errno, timeout));

    ModbusReadResult result;
    const auto n = static_cast<std::size_t>(rule.points);
    int got = -1;
    // The clock starts after the connection is made, so response measures only the request and its
    // answer.
    const auto asked = std::chrono::steady_clock::now();
    if (bits) {
        std::vector<std::uint8_t> read(n);
        got = rule.data == ModbusData::CoilStatus
                  ? modbus_read_bits(ctx.get(), rule.address, rule.points, read.data())
                  : modbus_read_input_bits(ctx.get(), rule.address, rule.points, read.data());
        // Each bit byte becomes one 16-bit value; values_text shows any nonzero value as 1.
        result.values.assign(read.begin(), read.end());
    } else {
        std::vector<std::uint16_t> read(n);
        got = rule.data == ModbusData::HoldingRegister
                  ? modbus_read_registers(ctx.get(), rule.address, rule.points, read.data())
                  : modbus_read_input_registers(ctx.get(), rule.address, rule.points, read.data());
        // Values are stored before got is checked; on a failure the whole result is replaced by a
        // failed one, so they never reach the caller.
        result.values = apply_swaps(std::move(read), rule.swap, rule.swap_word);
    }
    if (got == -1)
        return failed(read_failure(errno, timeout));
    result.response =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked);
    // A short answer is a failure: 3 points returned for a rule of 4 gives "the answer holds 3
    // points instead of 4".
    if (got != rule.points)
        return failed("the answer holds " + std::to_string(got) + " points instead of " +
                      std::to_string(rule.points));
    result.ok = true;
    return result;
}

// The mnemonic is quoted only when present, and the point count takes the singular for exactly
// one; a failed result shows its failure text in place of the values.
std::string result_line(const ModbusReadRule& rule, const ModbusReadResult& result) {
    std::string line = "rule " + std::to_string(rule.row);
    if (!rule.mnemonic.empty())
        line += " \"" + rule.mnemonic + "\"";
    line += " (" + rule.ip_address + ":" + std::to_string(rule.port) + ", slave " +
            std::to_string(rule.slave_id) + ", " + data_name(rule.data) + " " + std::to_string(rule.address) +
            ", " + std::to_string(rule.points) + (rule.points == 1 ? " point" : " points") + "): ";
    if (!result.ok)
        return line + "failed: " + result.failure;
    return line + values_text(rule.data, result.values);
}

// Bits are separated by spaces; registers by a comma and a space, each shown in decimal and then
// in hex.
std::string values_text(ModbusData data, const std::vector<std::uint16_t>& values) {
    const bool bits = data == ModbusData::CoilStatus || data == ModbusData::InputStatus;
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += bits ? " " : ", ";
        text += bits ? std::to_string(values[i] ? 1 : 0)
                     : std::to_string(values[i]) + " (" + hex4(values[i]) + ")";
    }
    return text;
}

} // namespace kt
