// How an MCA descriptor row turns a bank into the four bytes of an
// SmbiosEventDescriptor. Both variants' descriptor builders write through it.
#pragma once

#include "mca_error_record.h"
#include "translate/mca_ecc_classification.h"
#include "translate/mca_severity.h"
#include "translate/record_formats.h"

struct McaDescriptorEncoding {
  bool TypeFromEccClass;         // EventType from the ECC class of the bank's MCA_SYND
  UINT8 EventType;               // otherwise this
  UINT8 EventCode;               // ORed with the code of CodeSeverity
  McaSeverityRule CodeSeverity;
  bool DetailIsLocation;         // EventDetail is the record's location byte
  UINT8 EventDetail;             // otherwise this
  bool ExtraFromInfo;            // EventExtra is ErrorInformation bits 4:2, otherwise 0
};

// Writes all four bytes. Byte 3 is written also where the row has no value
// for it, so that no byte of an earlier record goes out with this one.
void WriteMcaDescriptor(const McaDescriptorEncoding &Encoding, const McaErrorRecord &Record,
                        const McaBankEntry &Bank, EccErrorClassifier Classify, SmbiosEventDescriptor *Out);
