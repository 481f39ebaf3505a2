/*
 * Holds the shared names and captions as inline constants, so that all files including it use the
 * same objects and a wording is changed in one place. The quotation marks are part of ProductName,
 * so text built from it must not add its own.
 */
#pragma once
#include "platform/Types.h"

// Program-wide texts shared by the windows and the link.

inline const UnicodeString ProductName = QStringLiteral("'Мирвале-Авто'");
inline const UnicodeString SystemUserName = QStringLiteral("Системный пользователь");
inline const UnicodeString RestrictedModeName = QStringLiteral("Ограниченный режим");

// Command captions of the list windows and frames.
inline const UnicodeString CmdAddCaption = QStringLiteral("Добавить...");
inline const UnicodeString CmdCreateCaption = QStringLiteral("Создать...");
inline const UnicodeString CmdEditCaption = QStringLiteral("Изменить...");
inline const UnicodeString CmdDeleteCaption = QStringLiteral("Удалить...");
inline const UnicodeString CmdRestoreCaption = QStringLiteral("Восстановить...");
inline const UnicodeString CmdHideDeletedCaption = QStringLiteral("Скрыть удалённые...");
inline const UnicodeString CmdShowDeletedCaption = QStringLiteral("Показать удалённые...");
// Has no trailing dots, unlike the other command captions here.
inline const UnicodeString CmdSelectCaption = QStringLiteral("Выбрать");
