/*
 * Fills a descriptor from one encoding row, whose flags choose between its constants and values
 * taken from the bank or record.
 */
#include "translate/mca_descriptor_encoding.h"

void WriteMcaDescriptor(const McaDescriptorEncoding &Encoding, const McaErrorRecord &Record,
                        const McaBankEntry &Bank, EccErrorClassifier Classify, SmbiosEventDescriptor *Out) {
  // Classify may read hardware, so it runs only for rows that need the ECC class.
  Out->EventType = Encoding.TypeFromEccClass ? SmbiosEventTypeOfEccClass(Classify(Bank.McaSynd)) : Encoding.EventType;
  Out->EventCode = static_cast<UINT8>(Encoding.EventCode | McaSeverityCode(Encoding.CodeSeverity, Bank));
  Out->EventDetail = Encoding.DetailIsLocation ? Record.LocationByte() : Encoding.EventDetail;
  Out->EventExtra = Encoding.ExtraFromInfo ? McaInfoDetailBits(Bank) : 0x00;
}
