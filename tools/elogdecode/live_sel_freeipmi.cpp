// The live SEL through FreeIPMI's library: its context opens the session (or
// finds the in-band interface) and sends each command; this file only walks
// the record IDs and says what went wrong in a BMC engineer's words.
#include <freeipmi/freeipmi.h>

#include <cstdio>
#include <iterator>
#include <string_view>

#include "tools/elogdecode/live_sel.h"
#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

// The workaround flags by the names FreeIPMI's tools take (-W), for each session kind.
struct WorkaroundName {
  std::string_view name;
  unsigned lan15;
  unsigned lan20;
  unsigned inband;
};

constexpr WorkaroundName WorkaroundNames[] = {
    {"authcap", IPMI_WORKAROUND_FLAGS_OUTOFBAND_AUTHENTICATION_CAPABILITIES,
     IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_AUTHENTICATION_CAPABILITIES, 0},
    {"idzero", IPMI_WORKAROUND_FLAGS_OUTOFBAND_ACCEPT_SESSION_ID_ZERO, 0, 0},
    {"unexpectedauth", IPMI_WORKAROUND_FLAGS_OUTOFBAND_CHECK_UNEXPECTED_AUTHCODE, 0, 0},
    {"forcepermsg", IPMI_WORKAROUND_FLAGS_OUTOFBAND_FORCE_PERMSG_AUTHENTICATION, 0, 0},
    {"endianseq", IPMI_WORKAROUND_FLAGS_OUTOFBAND_BIG_ENDIAN_SEQUENCE_NUMBER, 0, 0},
    {"noauthcodecheck", IPMI_WORKAROUND_FLAGS_OUTOFBAND_NO_AUTH_CODE_CHECK, 0, 0},
    {"nochecksumcheck", IPMI_WORKAROUND_FLAGS_OUTOFBAND_NO_CHECKSUM_CHECK,
     IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_NO_CHECKSUM_CHECK, 0},
    {"intel20", 0, IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_INTEL_2_0_SESSION, 0},
    {"supermicro20", 0, IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_SUPERMICRO_2_0_SESSION, 0},
    {"sun20", 0, IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_SUN_2_0_SESSION, 0},
    {"opensesspriv", 0, IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_OPEN_SESSION_PRIVILEGE, 0},
    {"integritycheckvalue", 0, IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_NON_EMPTY_INTEGRITY_CHECK_VALUE, 0},
    {"assumeio", 0, 0, IPMI_WORKAROUND_FLAGS_INBAND_ASSUME_IO_BASE_ADDRESS},
    {"spinpoll", 0, 0, IPMI_WORKAROUND_FLAGS_INBAND_SPIN_POLL},
};

constexpr Named<uint8_t> AuthenticationNames[] = {
    {"none", IPMI_AUTHENTICATION_TYPE_NONE},
    {"straight_password_key", IPMI_AUTHENTICATION_TYPE_STRAIGHT_PASSWORD_KEY},
    {"md2", IPMI_AUTHENTICATION_TYPE_MD2},
    {"md5", IPMI_AUTHENTICATION_TYPE_MD5},
};

uint8_t PrivilegeLevel(LivePrivilege privilege) {
  // By LivePrivilege's values, in their order.
  constexpr uint8_t Levels[] = {IPMI_PRIVILEGE_LEVEL_USER, IPMI_PRIVILEGE_LEVEL_OPERATOR, IPMI_PRIVILEGE_LEVEL_ADMIN};
  static_assert(std::size(Levels) == static_cast<size_t>(LivePrivilege::Admin) + 1);
  return Levels[static_cast<size_t>(privilege)];
}

std::string RecordIdText(uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
  return text;
}

std::string RecordsText(size_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

// A library failure as the context tells it, with a hint where the cause is usual.
std::string ContextFailure(ipmi_ctx_t ctx) {
  const int errnum = ipmi_ctx_errnum(ctx);
  std::string text = ipmi_ctx_errormsg(ctx);
  switch (errnum) {
    case IPMI_ERR_USERNAME_INVALID:
    case IPMI_ERR_PASSWORD_INVALID:
    case IPMI_ERR_K_G_INVALID:
    case IPMI_ERR_PASSWORD_VERIFICATION_TIMEOUT:  // an IPMI 1.5 BMC's silence to a wrong password
      return "the BMC refused the session: " + text + " (check --user and the password)";
    case IPMI_ERR_PRIVILEGE_LEVEL_INSUFFICIENT:
    case IPMI_ERR_PRIVILEGE_LEVEL_CANNOT_BE_OBTAINED:
      return "the BMC refused the session: " + text +
             " (try another --privilege-level, or --workaround-flags opensesspriv)";
    case IPMI_ERR_AUTHENTICATION_TYPE_UNAVAILABLE:
    case IPMI_ERR_CIPHER_SUITE_ID_UNAVAILABLE:
    case IPMI_ERR_IPMI_2_0_UNAVAILABLE:
      return "the BMC refused the session: " + text + " (try --cipher-suite-id or --driver-type LAN)";
    case IPMI_ERR_CONNECTION_TIMEOUT:
    case IPMI_ERR_SESSION_TIMEOUT:
    case IPMI_ERR_MESSAGE_TIMEOUT:
    case IPMI_ERR_DRIVER_TIMEOUT:
      return "no answer from the BMC: " + text;
    default:
      return text;
  }
}

}  // namespace

struct LiveSel::Session {
  ipmi_ctx_t ctx = nullptr;
  fiid_obj_t entry = nullptr;
  uint16_t reservation = 0;
  uint16_t next = IPMI_SEL_GET_RECORD_ID_FIRST_ENTRY;
  size_t records = 0;
  bool done = false;

  ~Session() {
    if (entry != nullptr) fiid_obj_destroy(entry);
    if (ctx != nullptr) {
      ipmi_ctx_close(ctx);
      ipmi_ctx_destroy(ctx);
    }
  }
};

LiveSel::LiveSel() = default;
LiveSel::~LiveSel() = default;

std::string LiveSel::Open(const LiveConnection &c) {
  session_ = std::make_unique<Session>();
  Session &s = *session_;
  unsigned workarounds = 0;
  for (const std::string &name : c.workarounds) {
    const WorkaroundName *found = nullptr;
    for (const WorkaroundName &w : WorkaroundNames) {
      if (w.name == name) found = &w;
    }
    const unsigned flag = found == nullptr ? 0 : c.inband ? found->inband : c.ipmi15 ? found->lan15 : found->lan20;
    if (flag == 0) {
      return "--workaround-flags: \"" + name + "\" is no workaround flag of " +
             (c.inband ? "in-band access" : c.ipmi15 ? "an IPMI 1.5 session" : "an IPMI 2.0 session");
    }
    workarounds |= flag;
  }
  uint8_t authentication = IPMI_AUTHENTICATION_TYPE_MD5;
  if (c.authenticationType) {
    const auto *found = Find(AuthenticationNames, *c.authenticationType);
    if (found == nullptr) {
      return "--authentication-type takes none, straight_password_key, md2 or md5, not \"" + *c.authenticationType + "\"";
    }
    authentication = found->value;
  }
  s.ctx = ipmi_ctx_create();
  s.entry = fiid_obj_create(tmpl_cmd_get_sel_entry_rs);
  if (s.ctx == nullptr || s.entry == nullptr) return "the IPMI library could not set up its context";

  const char *user = c.user ? c.user->c_str() : nullptr;
  const char *password = c.password.empty() ? nullptr : c.password.c_str();
  if (c.inband) {
    ipmi_driver_type_t found_type{};
    const int found = ipmi_ctx_find_inband(s.ctx, &found_type, 0, 0, 0, nullptr, workarounds, IPMI_FLAGS_DEFAULT);
    if (found == 0) {
      return "no in-band IPMI interface on this machine (no /dev/ipmi0, and no other interface the IPMI library "
             "finds): load the kernel's ipmi_si and ipmi_devintf modules, or read the BMC over LAN with --host";
    }
    if (found < 0) return "the in-band IPMI interface cannot be opened: " + ContextFailure(s.ctx);
  } else {
    const std::string host = c.port ? c.host + ":" + std::to_string(*c.port) : c.host;
    const std::string where = "BMC " + host + ": ";
    int opened = 0;
    if (c.ipmi15) {
      opened = ipmi_ctx_open_outofband(s.ctx, host.c_str(), user, password, authentication,
                                       PrivilegeLevel(c.privilege), c.sessionTimeoutMs, c.retransmissionTimeoutMs,
                                       workarounds, IPMI_FLAGS_DEFAULT);
    } else {
      opened = ipmi_ctx_open_outofband_2_0(s.ctx, host.c_str(), user, password, nullptr, 0,
                                           PrivilegeLevel(c.privilege), static_cast<uint8_t>(c.cipherSuiteId),
                                           c.sessionTimeoutMs, c.retransmissionTimeoutMs, workarounds,
                                           IPMI_FLAGS_DEFAULT);
    }
    if (opened < 0) return where + ContextFailure(s.ctx);
  }

  // A reservation, so that a SEL cleared or changed while it is read is
  // told by the BMC (the reservation cancelled) rather than read half old,
  // half new. A BMC without reservations is read with none.
  fiid_obj_t reserve = fiid_obj_create(tmpl_cmd_reserve_sel_rs);
  if (reserve == nullptr) return "the IPMI library could not set up its context";
  if (ipmi_cmd_reserve_sel(s.ctx, reserve) == 0) {
    uint64_t id = 0;
    if (fiid_obj_get(reserve, "reservation_id", &id) == 1) s.reservation = static_cast<uint16_t>(id);
  } else if (ipmi_ctx_errnum(s.ctx) != IPMI_ERR_COMMAND_INVALID_OR_UNSUPPORTED) {
    const std::string why = ContextFailure(s.ctx);
    fiid_obj_destroy(reserve);
    return "Reserve SEL failed: " + why;
  }
  fiid_obj_destroy(reserve);
  return {};
}

RecordReader::Result LiveSel::Next(InputRecord &record) {
  record = InputRecord{};
  Session &s = *session_;
  if (s.done) return RecordReader::Result::End;
  const uint16_t id = s.next;
  const std::string after = " after " + RecordsText(s.records);
  fiid_obj_clear(s.entry);
  if (ipmi_cmd_get_sel_entry(s.ctx, s.reservation, id, 0, IPMI_SEL_READ_ENTIRE_RECORD_BYTES_TO_READ, s.entry) < 0) {
    s.done = true;
    const int errnum = ipmi_ctx_errnum(s.ctx);
    if (errnum == IPMI_ERR_BAD_COMPLETION_CODE &&
        ipmi_check_completion_code(s.entry, IPMI_COMP_CODE_RESERVATION_CANCELLED) == 1) {
      failure_ = "the SEL changed while it was read" + after +
                 ": the BMC cancelled the reservation (the SEL was cleared, or an entry deleted); read it again";
      return RecordReader::Result::Error;
    }
    if (errnum == IPMI_ERR_BAD_COMPLETION_CODE &&
        ipmi_check_completion_code(s.entry, IPMI_COMP_CODE_REQUESTED_SENSOR_DATA_OR_RECORD_NOT_PRESENT) == 1) {
      if (s.records == 0) return RecordReader::Result::End;  // an empty SEL
      failure_ = "the SEL changed while it was read" + after + ": record ID " + RecordIdText(id) +
                 ", the BMC's next, is not in it; read it again";
      return RecordReader::Result::Error;
    }
    failure_ = "Get SEL Entry of record ID " + RecordIdText(id) + " failed" + after + ": " + ContextFailure(s.ctx);
    return RecordReader::Result::Error;
  }
  uint64_t next = 0;
  uint8_t data[SelRecordBytes + 1];
  const int length = fiid_obj_get_data(s.entry, "record_data", data, sizeof data);
  if (fiid_obj_get(s.entry, "next_record_id", &next) != 1 || length != static_cast<int>(SelRecordBytes)) {
    s.done = true;
    failure_ = "the BMC's answer to Get SEL Entry of record ID " + RecordIdText(id) + after +
               " holds no 16-byte record and next record ID";
    return RecordReader::Result::Error;
  }
  ++s.records;
  // A BMC whose next record IDs went round would be read for ever.
  if (next == id || s.records > 0xFFFF) {
    s.done = true;
    failure_ = "the BMC's next record ID after " + RecordIdText(id) + " is " + RecordIdText(static_cast<uint16_t>(next)) +
               ": the walk does not end";
    return RecordReader::Result::Error;
  }
  s.next = static_cast<uint16_t>(next);
  s.done = s.next == IPMI_SEL_GET_RECORD_ID_LAST_ENTRY;
  record.number = s.records;
  record.offset = (s.records - 1) * SelRecordBytes;
  record.bytes.assign(data, data + SelRecordBytes);
  return RecordReader::Result::Record;
}

}  // namespace elogdecode
