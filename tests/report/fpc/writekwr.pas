{ Writes a report definition file with the Free Pascal RTL's own component streaming:
  classes with the same names and published properties as the library's report, bands and
  elements, a header text and the raw-data resource that WriteComponentRes writes.
  Used by the tests as an independent writer of the files the library reads. }
program writekwr;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

type
  TBandType = (btNone, btReportTitle, btPageHeader, btColumnHeader, btGroupHeader, btDetail,
    btGroupFooter, btColumnFooter, btPageFooter, btReportSummary, btSubDetail);

  TKwRControl = class(TComponent)
  private
    FLeft, FTop, FWidth, FHeight: Integer;
    FDisplayName: string;
    FAlignment: TAlignment;
  public
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  published
    property Left: Integer read FLeft write FLeft;
    property Top: Integer read FTop write FTop;
    property Width: Integer read FWidth write FWidth;
    property Height: Integer read FHeight write FHeight;
    property DisplayName: string read FDisplayName write FDisplayName;
    property Alignment: TAlignment read FAlignment write FAlignment default taLeftJustify;
  end;

  TKwRLabel = class(TKwRControl)
  private
    FWordWrap, FStretch: Boolean;
  published
    property WordWrap: Boolean read FWordWrap write FWordWrap;
    property Stretch: Boolean read FStretch write FStretch;
  end;

  TKwRExpression = class(TKwRLabel)
  private
    FExpression: string;
  published
    property Expression: string read FExpression write FExpression;
  end;

  TKwRBand = class(TKwRControl)
  private
    FBandType: TBandType;
    FStretch, FNewPage: Boolean;
  published
    property BandType: TBandType read FBandType write FBandType;
    property Stretch: Boolean read FStretch write FStretch;
    property NewPage: Boolean read FNewPage write FNewPage;
  end;

  TKwReport = class(TComponent)
  private
    FColumnNumber: Integer;
  public
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  published
    property ColumnNumber: Integer read FColumnNumber write FColumnNumber;
  end;

procedure TKwRControl.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do
    Proc(Components[I]);
end;

procedure TKwReport.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do
    Proc(Components[I]);
end;

function AddBand(Report: TKwReport; BandType: TBandType; Height: Integer): TKwRBand;
begin
  Result := TKwRBand.Create(Report);
  Result.BandType := BandType;
  Result.Width := 700;
  Result.Height := Height;
end;

function AddText(Band: TKwRBand; AClass: TComponentClass; const Text: string;
  Left: Integer): TKwRLabel;
begin
  Result := TKwRLabel(AClass.Create(Band));
  if Result is TKwRExpression then
    TKwRExpression(Result).Expression := Text
  else
    Result.DisplayName := Text;
  Result.Left := Left;
  Result.Top := 2;
  Result.Width := 200;
  Result.Height := 18;
end;

var
  Report: TKwReport;
  Band: TKwRBand;
  Output: TFileStream;
  Header: string;
  N: LongInt;
begin
  if ParamCount <> 1 then
  begin
    WriteLn(StdErr, 'usage: writekwr FILE');
    Halt(2);
  end;
  Report := TKwReport.Create(nil);
  Report.Name := 'FpcReport';
  Report.ColumnNumber := 1;
  Band := AddBand(Report, btPageHeader, 24);
  Band.NewPage := True;
  AddText(Band, TKwRLabel, 'Written by Free Pascal', 0);
  Band := AddBand(Report, btDetail, 20);
  AddText(Band, TKwRExpression, 'Name', 0);
  AddText(Band, TKwRExpression, 'Amount * 2', 300).Alignment := taRightJustify;
  Output := TFileStream.Create(ParamStr(1), fmCreate);
  try
    Header := 'Free Pascal writer 1.0';
    N := Length(Header);
    Output.WriteBuffer(N, 4);
    Output.WriteBuffer(Header[1], N);
    Output.WriteComponentRes('TKwReport', Report);
  finally
    Output.Free;
    Report.Free;
  end;
end.
