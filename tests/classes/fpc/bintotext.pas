{ Prints a binary component stream as text with the Free Pascal RTL's own converter.
  Used by the tests as an independent reader of the streams the library writes. }
program bintotext;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

var
  Source: TFileStream;
  Text: TMemoryStream;
  Output: THandleStream;
begin
  if ParamCount <> 1 then
  begin
    WriteLn(StdErr, 'usage: bintotext FILE');
    Halt(2);
  end;
  Source := TFileStream.Create(ParamStr(1), fmOpenRead);
  Text := TMemoryStream.Create;
  Output := THandleStream.Create(StdOutputHandle);
  try
    try
      ObjectBinaryToText(Source, Text);
    except
      on E: Exception do
      begin
        WriteLn(StdErr, E.ClassName, ': ', E.Message);
        Halt(1);
      end;
    end;
    Text.Position := 0;
    Output.CopyFrom(Text, Text.Size);
  finally
    Output.Free;
    Text.Free;
    Source.Free;
  end;
end.
